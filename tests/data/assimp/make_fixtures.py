#!/usr/bin/env python3
# Writes the hand-made fixtures of this folder; see README.md. Run it here.
import base64, json, struct, zlib

def png(w, h, pixel):
    """A w x h RGB PNG; pixel(x, y) gives (r, g, b), y = 0 the top row."""
    raw = b"".join(b"\0" + bytes(c for x in range(w) for c in pixel(x, y)) for y in range(h))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))

# Red top left, green top right, blue bottom left, white bottom right: a
# flip or a swap of u and v shows as another colour.
def quadrant(w, h):
    return lambda x, y: [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)][(x >= w // 2) + 2 * (y >= h // 2)]

def gltf(name, positions, indices, uvs=None, colour=(1, 1, 1), image=None):
    data = b"".join(struct.pack("<3f", *p) for p in positions)
    views = [{"buffer": 0, "byteOffset": 0, "byteLength": len(data)}]
    attributes = {"POSITION": 0}
    accessors = [{"bufferView": 0, "componentType": 5126, "count": len(positions), "type": "VEC3",
                  "min": [min(p[i] for p in positions) for i in range(3)],
                  "max": [max(p[i] for p in positions) for i in range(3)]}]
    if uvs:
        start = len(data)
        data += b"".join(struct.pack("<2f", *t) for t in uvs)
        views.append({"buffer": 0, "byteOffset": start, "byteLength": len(data) - start})
        accessors.append({"bufferView": 1, "componentType": 5126, "count": len(uvs), "type": "VEC2"})
        attributes["TEXCOORD_0"] = 1
    start = len(data)
    data += b"".join(struct.pack("<H", i) for i in indices)
    views.append({"buffer": 0, "byteOffset": start, "byteLength": len(data) - start})
    accessors.append({"bufferView": len(views) - 1, "componentType": 5123, "count": len(indices), "type": "SCALAR"})
    material = {"pbrMetallicRoughness": {"baseColorFactor": list(colour) + [1]}}
    doc = {"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
           "meshes": [{"primitives": [{"attributes": attributes, "indices": len(accessors) - 1, "material": 0}]}],
           "accessors": accessors, "bufferViews": views,
           "buffers": [{"byteLength": len(data),
                        "uri": "data:application/octet-stream;base64," + base64.b64encode(data).decode()}],
           "materials": [material]}
    if image:
        material["pbrMetallicRoughness"]["baseColorTexture"] = {"index": 0}
        doc["textures"] = [{"source": 0}]
        doc["images"] = [{"uri": image}]
    with open(name, "w") as f:
        json.dump(doc, f, indent=1)

# A right triangle in front of the origin, facing +z (the front in glTF):
# 3 up, 2 to the right.
gltf("axes.gltf", [(0, 0, 0.5), (2, 0, 0.5), (0, 3, 0.5)], [0, 1, 2], colour=(1, 0, 0))

# A square facing +z with the picture's middle on it, upright.
open("quadrants.png", "wb").write(png(64, 32, quadrant(64, 32)))
gltf("quadrants.gltf", [(-1, -1, 0), (1, -1, 0), (1, 1, 0), (-1, 1, 0)], [0, 1, 2, 0, 2, 3],
     uvs=[(0.25, 0.75), (0.75, 0.75), (0.75, 0.25), (0.25, 0.25)], image="quadrants.png")

# One polygon of each filling: a red quad, a triangle graded from its
# vertex colours, a textured pentagon. A vertex colour the same as the
# material's is no gradation.
open("mixed.png", "wb").write(png(16, 16, quadrant(16, 16)))
with open("mixed.mtl", "w") as f:
    f.write("newmtl red\nKd 1 0 0\nnewmtl grey\nKd 0.5 0.5 0.5\nnewmtl picture\nKd 1 1 1\nmap_Kd mixed.png\n")
with open("mixed.obj", "w") as f:
    f.write("mtllib mixed.mtl\n")
    for v in [(0, 0, 0, 1, 0, 0), (1, 0, 0, 1, 0, 0), (1, 1, 0, 1, 0, 0), (0, 1, 0, 1, 0, 0), (2, 0, 0, 0, 0, 1),
              (0, 0, 2, 1, 1, 1), (1, 0, 2, 1, 1, 1), (1.5, 1, 2, 1, 1, 1), (0.5, 2, 2, 1, 1, 1), (-0.5, 1, 2, 1, 1, 1)]:
        f.write("v %g %g %g %g %g %g\n" % v)
    for t in [(0.25, 0.25), (0.75, 0.25), (0.9, 0.6), (0.5, 0.9), (0.1, 0.6)]:
        f.write("vt %g %g\n" % t)
    f.write("usemtl red\nf 1 2 3 4\nusemtl grey\nf 2 5 3\nusemtl picture\nf 6/1 7/2 8/3 9/4 10/5\n")
