// A fixture for the editing tests: an empty model, scripted answers, and a look at the status line.
#ifndef VYK_EDITTEST_H
#define VYK_EDITTEST_H

#include <gtest/gtest.h>
#include <initializer_list>
#include <string.h>
#include "testenv.h"
#include "model/model.h"
#include "render/render.h"
#include "shell/shell.h"

struct EditTest : ::testing::Test {
   ScriptedUi script;
   LoopState ls;
   void SetUp() override {
      TestUseScript(&script);
      InitLoopState(&ls);
      numbuttons = InitButtons();
      numzones = InitZones();
      memset(&mymodel, 0, sizeof(mymodel));
      numselected = 0;
      polyselected = -1;
      cursor[0] = cursor[1] = cursor[2] = 0.0f;
      editcol[0] = editcol[1] = editcol[2] = 0.5f;
      grid = snaptogrid = snaptovert = 0;
      edwin[1] = EditWindow{1, 1.0f, 0.0f, 0.0f};
      edwin[2] = EditWindow{2, 1.0f, 0.0f, 0.0f};
      Status("");
   }
   void TearDown() override {
      TestRestoreUi();
      editcol[0] = editcol[1] = editcol[2] = 0.5f;
   }

   static int AddV(float x, float y, float z, float r = 0.5f, float g = 0.5f, float b = 0.5f) {
      mymodel.vert[mymodel.numverts] = Vertex{x, y, z, r, g, b};
      return mymodel.numverts++;
   }
   static int AddP(std::initializer_list<int> corners) {
      Poly &p = mymodel.poly[mymodel.numpolys];
      p.numverts = (short)corners.size();
      int k = 0;
      for (int c : corners)
         p.vidx[k++] = (short)c;
      return mymodel.numpolys++;
   }
   static void Select(std::initializer_list<int> which) {
      numselected = 0;
      for (int i : which)
         selected[numselected++] = i;
   }
   static void At(int x, int y) {
      mouse_x = x;
      mouse_y = y;
   }
   // The command of button b as a click on it runs it, its pause and redraw mask included; the new mask.
   int Press(int b, int mask = 0) { return RunCommand(&ls, b, mask); }
   // The status line shows exactly msg, as Status draws it.
   static bool StatusShows(const char *msg) { return TestStatusShows(msg); }
};

// The argument i is expanded several times, so pass an index without side effects.
#define EXPECT_VERT(i, ex, ey, ez)                        \
   do {                                                   \
      EXPECT_NEAR(mymodel.vert[i].x, (ex), 1e-3) << (i);  \
      EXPECT_NEAR(mymodel.vert[i].y, (ey), 1e-3) << (i);  \
      EXPECT_NEAR(mymodel.vert[i].z, (ez), 1e-3) << (i);  \
   } while (0)

#endif
