// Shared set-up for tests that run without a display: the library, a memory screen, scripted answers.
#ifndef VYK_TESTENV_H
#define VYK_TESTENV_H

#include <errno.h>
#include <stdlib.h>
#include <string>
#include <vector>
#include <allegro.h>
#include "shell/ui.h"

// Starts the library once, packs 16-bit colours as RGB565, points the
// library's screen at an 800 x 600 memory bitmap, creates the editor's bitmaps
// and loads vyk.dat when the build has made it. Clears the screen each call.
void TestInitAllegro(void);

// Scripted answers for the seam: each call takes the next answer in its queue
// (or a default when the queue is empty) and records what it was asked.
struct ScriptedUi {
   std::vector<int> alerts;           // 1 = first button, 2 = second, 3 = third (of alert3)
   std::vector<int> dialogs;          // closing element index, -1 = Esc
   std::vector<std::string> files;    // "" = cancelled, else the chosen path
   std::vector<std::string> alertsasked;     // first line of every alert shown
   std::vector<std::string> alerttexts;      // the three lines of every alert shown, joined by spaces
   std::vector<DIALOG *> dialogsshown;
   std::vector<int> focuses;          // the focus element of every dialog shown
   int vsyncs = 0;
   unsigned int rested = 0;           // total ms asked for
   // Called on each popup_dialog before its answer is taken, to type into the buffers.
   void (*ondialog)(DIALOG *d) = nullptr;
};

// Every texture page at its start-up placement and blank, the strip blank, page 0 current.
void TestBlankTexturePages(void);

// A path in one scratch directory made for the whole test run.
std::string TestTempPath(const std::string &name);

// A PNG's size and pixels as 8-bit red, green, blue, a row at a time; empty when it cannot be read.
std::vector<unsigned char> TestReadPng(const std::string &path, int *w, int *h);

/* TestWorkDir: a fresh empty folder as the working directory from Enter
   (false when it cannot be made) until Leave, which goes back and removes
   it with all it holds. The editor writes its previews there. */
struct TestWorkDir {
   char olddir[1024];
   char dir[64];
   bool Enter(void);
   void Leave(void);
};

// The whole file as bytes; empty when it cannot be read.
std::string TestReadFile(const std::string &path);

/* The little-endian bytes of v, as the binary formats hold their numbers:
   Le16 two, Le32 four; TestPatchLe writes the low `bytes` of them over s at at. */
std::string Le16(unsigned v);
std::string Le32(unsigned long v);
void TestPatchLe(std::string &s, size_t at, unsigned long v, int bytes);

// Writes bytes as the whole file at path (a failed test when it cannot); returns path.
std::string TestWriteFile(const std::string &path, const std::string &bytes);

// A w x h picture of one 16-bit colour saved by the library's own writer
// (the format by the extension); returns path.
std::string TestSavePicture(const std::string &path, int w, int h, int colour);

// Runs a reader or writer on a writable copy of path, keeping its log in *log.
int TestRunLogged(int (*fn)(char *), const std::string &path, std::string *log = nullptr);

// Writes bytes as the scratch file name and loads it with load, keeping its log in *log.
int TestLoadBytes(int (*load)(char *), const std::string &name, const std::string &bytes, std::string *log = nullptr);

/* TestExpectLoad: writes bytes as the scratch file name, loads it with load
   and expects its result, the model's vertex and polygon counts afterwards,
   and line in its log. */
void TestExpectLoad(int (*load)(char *), const std::string &name, const std::string &bytes, int result, int verts,
                    int polys, const std::string &line);

// Polygon i of the model gets the corners given, in order, and their count.
void TestSetCorners(int i, const std::vector<int> &corners);

// Expects the colour c to be r, g, b.
void TestExpectColour(const float *c, float r, float g, float b, const std::string &what);

// Expects polygon i of the model to have exactly the corners given, in order.
void TestExpectCorners(int i, const std::vector<int> &corners);

// The bounding box of what is not black in the rows above rows of bmp (all when 0), as (x1, y1, x2, y2).
std::vector<int> TestExtent(BITMAP *bmp, int rows = 0);

/* TestFacingVolume: the model's volume as its polygons face, each as the fan
   from its first corner: positive when they face out by the editor's rule
   (the way PolyNormal points, and the perspective view culls by), negative
   when they face in. */
double TestFacingVolume(void);

/* TestExpectLibraryReading: the model holds the faces the model library
   reads from the file at path, in the editor's axes (the library's z turned
   round, as a load through the library has it), up to a proper rotation
   (a turn, never a mirror) and facing the same way. Places within tol of
   the model's size of each other are one place. */
void TestExpectLibraryReading(const std::string &path, double tol = 1e-4);

// Whether the screen at (sx, sy) holds exactly the pixels of b.
bool TestScreenShows(int sx, int sy, BITMAP *b);

// Whether the status line on the memory screen shows exactly msg.
bool TestStatusShows(const char *msg);

// Installs the script into the seam; the previous seam comes back with TestRestoreUi.
void TestUseScript(ScriptedUi *s);
void TestRestoreUi(void);

#endif
