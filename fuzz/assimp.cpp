// libFuzzer harness of the bridge to the model library: an input read as a model file from memory, and the reply taken as the editor takes its child's.
#include <stddef.h>
#include <stdint.h>
#include <string>
#include "formats/assimp.h"
#include "textures/textures.h"

/* The first byte chooses what the rest is: a file of one of these kinds,
   read by the library and turned into a reply as the child does, or (0xFF)
   a reply itself, as a broken child might send it. Either way the reply
   goes through the checks that stand between the child and the model.
   tools/fuzz-assimp.sh makes its seeds with this order: change both. */
static const char *const kinds[] = {"obj", "ply", "gltf", "glb", "fbx", "off", "stl", "dae", "x", "3ds",
                                    "ase", "ac", "lwo", "smd", "md2", "ms3d", "b3d", "q3o", "raw", "nff"};
#define NUMKINDS (sizeof(kinds) / sizeof(kinds[0]))

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   if (size < 1)
      return 0;
   // Pages without bitmaps, as the converter has them: a reply fills names
   // only, and every input starts from free pages.
   InitTexturePages();
   if (data[0] == 0xFF) {
      TakeReply(data + 1, size - 1, "fuzz");
      return 0;
   }
   std::string reply;
   ImportBytes(data + 1, size - 1, kinds[data[0] % NUMKINDS], &reply);
   TakeReply((const unsigned char *)reply.data(), reply.size(), "fuzz");
   return 0;
}
