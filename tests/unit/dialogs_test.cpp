// The dialog tables as their callers use them, the start-up label colours, edit field limits, and field formatting.
#include <gtest/gtest.h>
#include <float.h>
#include <math.h>
#include <set>
#include "testenv.h"
#include "shell/shell.h"
#include "textures/textures.h"

namespace {

struct Expect {
   const char *name;
   DIALOG *d;
   int end;                               // index of the end marker
   std::set<int> exits;                   // elements with the exit flag
   std::set<int> selected;                // elements with the selected flag
   std::vector<std::pair<int, char *>> edits;   // edit fields and their buffers
   std::vector<std::pair<int, int>> radios;     // radio buttons and their groups
   std::vector<std::pair<int, const char *>> labels;   // what callers act on or show
};

std::vector<Expect> Tables()
{
   return {
      {"dlg_gp", dlg_gp, 11, {8, 9}, {5},
       {{5, string1}, {6, string2}, {7, string3}}, {},
       {{8, "OK"}, {9, "Cancel"}, {10, "Apply"}, {2, "X:"}, {4, "Z:"}}},
      {"dlg_vtx_edit", dlg_vtx_edit, 17, {14, 15}, {8, 11},
       {{8, string1}, {9, string2}, {10, string3}, {11, string4}, {12, string5}, {13, string6}}, {},
       {{1, "Edit Vertex Parameters"}, {5, "R:"}, {6, "G:"}, {7, "B:"}, {14, "OK"}, {15, "Cancel"}, {16, "Apply"}}},
      {"dlg_xyz", dlg_xyz, 6, {2, 3, 4, 5}, {}, {}, {},
       {{1, "Choose Mirror Axis"}, {2, "X Axis"}, {3, "Y Axis"}, {4, "Z Axis"}, {5, "Cancel"}}},
      {"dlg_arc_gen", dlg_arc_gen, 12, {10, 11}, {6, 9},
       {{6, arcstr1}, {7, arcstr2}, {8, arcstr3}, {9, arcstr4}}, {},
       {{1, "Generate Arc of Vertices"}, {2, "Radius:"}, {5, "Num verts:"}, {10, "OK"}, {11, "Cancel"}}},
      {"dlg_psx_tex_props", dlg_psx_tex_props, 26, {20, 21, 22}, {3, 13},
       {{3, str_vramx}, {13, str_clutx}, {14, str_cluty}},
       {{5, 1}, {6, 1}, {8, 2}, {9, 2}, {10, 2}, {16, 3}, {17, 3}, {18, 3}, {19, 3}},
       {{1, "PSX Texture Properties"}, {5, "Y = 0"}, {6, "Y = 256"}, {8, "4-bit"}, {9, "8-bit"}, {10, "15-bit"},
        {16, " 50/50 "}, {19, "100/25 "}, {20, "OK"}, {21, "Save .TIM"}, {22, "Cancel"}}},
   };
}

TEST(Dialogs, TablesEndWhereCallersExpectAndFlagExactlyTheirExits)
{
   for (const Expect &e : Tables()) {
      SCOPED_TRACE(e.name);
      for (int i = 0; i < e.end; i++)
         ASSERT_NE(e.d[i].proc, nullptr) << "early end marker at " << i;
      EXPECT_EQ(e.d[e.end].proc, nullptr);
      EXPECT_EQ(e.d[0].proc, d_box_proc);
      for (int i = 0; i < e.end; i++) {
         EXPECT_EQ((e.d[i].flags & D_EXIT) != 0, e.exits.count(i) == 1) << "exit flag of element " << i;
         EXPECT_EQ((e.d[i].flags & D_SELECTED) != 0, e.selected.count(i) == 1) << "selected flag of " << i;
         EXPECT_EQ(e.d[i].key, 0) << "shortcut of element " << i;
      }
      // Exits are buttons.
      for (int i : e.exits)
         EXPECT_EQ(e.d[i].proc, d_button_proc) << "element " << i;
      // Every edit field is one of the expected ones (all share one element procedure).
      DIALOG_PROC field = e.edits.empty() ? nullptr : e.d[e.edits[0].first].proc;
      int edits = 0, radios = 0;
      for (int i = 0; i < e.end; i++) {
         edits += field && e.d[i].proc == field;
         radios += e.d[i].proc == d_radio_proc;
      }
      EXPECT_EQ(edits, (int)e.edits.size());
      EXPECT_EQ(radios, (int)e.radios.size());
      for (auto &f : e.edits) {
         const DIALOG &d = e.d[f.first];
         EXPECT_EQ(d.dp, (void *)f.second) << "buffer of element " << f.first;
         EXPECT_EQ(d.d1, 9) << "length of element " << f.first;
         EXPECT_EQ(d.d2, 1) << "caret of element " << f.first;
         EXPECT_EQ(d.fg, 0xFFE0);
      }
      for (auto &r : e.radios) {
         EXPECT_EQ(e.d[r.first].proc, d_radio_proc) << "element " << r.first;
         EXPECT_EQ(e.d[r.first].d1, r.second) << "group of element " << r.first;
      }
      for (auto &l : e.labels)
         EXPECT_STREQ((const char *)e.d[l.first].dp, l.second) << "element " << l.first;
   }
}

TEST(Dialogs, FocusElementsAreWhatTheCallersPass)
{
   // The callers open the general and vertex dialogs on element 5 and the texture dialog on 3.
   EXPECT_EQ(dlg_gp[5].dp, (void *)string1);
   EXPECT_EQ(dlg_psx_tex_props[3].dp, (void *)str_vramx);
   // Shared buffers: the general dialog's X, Y, Z are the vertex dialog's X, Y, Z.
   for (int k = 0; k < 3; k++)
      EXPECT_EQ(dlg_gp[5 + k].dp, dlg_vtx_edit[8 + k].dp);
}

TEST(Dialogs, EveryElementStartsInsideItsBoxAndControlsFitInIt)
{
   DIALOG *all[] = {dlg_gp, dlg_vtx_edit, dlg_xyz, dlg_arc_gen, dlg_psx_tex_props};
   for (DIALOG *d : all) {
      const DIALOG &box = d[0];
      for (int i = 1; d[i].proc; i++) {
         EXPECT_GE(d[i].x, box.x) << (const char *)(d[i].dp ? d[i].dp : "") << " " << i;
         EXPECT_GE(d[i].y, box.y) << i;
         EXPECT_LT(d[i].x, box.x + box.w) << i;
         EXPECT_LT(d[i].y, box.y + box.h) << i;
         if (d[i].proc == d_button_proc || d[i].proc == d_edit_proc || d[i].proc == d_radio_proc) {
            EXPECT_LE(d[i].x + d[i].w, box.x + box.w) << "element " << i;
            EXPECT_LE(d[i].y + d[i].h, box.y + box.h) << "element " << i;
         }
      }
   }
}

TEST(Dialogs, StartUpColoursOfTheVertexLabels)
{
   TestInitAllegro();
   InitDialogColours();
   EXPECT_EQ(dlg_vtx_edit[5].fg, makecol(255, 32, 32));
   EXPECT_EQ(dlg_vtx_edit[6].fg, makecol(32, 255, 32));
   EXPECT_EQ(dlg_vtx_edit[7].fg, makecol(32, 32, 255));
   EXPECT_EQ(dlg_vtx_edit[2].fg, 0xFFFF);
}

// Typing into every edit field of every dialog, as the dialog manager passes the keys on.
TEST(Dialogs, EditFieldsTakeNineAsciiCharactersAndNothingElse)
{
   TestInitAllegro();
   for (const Expect &e : Tables())
      for (auto &f : e.edits) {
         SCOPED_TRACE(testing::Message() << e.name << " element " << f.first);
         DIALOG *d = &e.d[f.first];
         int size = (f.second == string1 || f.second == string2 || f.second == string3 || f.second == string4 ||
                     f.second == string5 || f.second == string6) ? 20 : 12;
         memset(f.second, 0, size);
         d->d2 = 0;
         // A tenth character is refused.
         for (int i = 0; i < 12; i++)
            d->proc(MSG_UCHAR, d, '1' + i % 9);
         EXPECT_STREQ(f.second, "123456789");
         // Characters that take several bytes each are refused outright, so the
         // buffer never holds more bytes than characters.
         memset(f.second, 0, size);
         d->d2 = 0;
         for (int i = 0; i < 12; i++)
            d->proc(MSG_UCHAR, d, i % 2 ? 0x20AC : 0xE9);
         d->proc(MSG_UCHAR, d, '7');
         EXPECT_STREQ(f.second, "7");
         memset(f.second, 0, size);
         d->d2 = 1;
      }
}

// The library's field keeps up to d1 characters of up to 4 bytes each in
// UTF-8, and the end: every buffer behind a field has room for that.
TEST(Dialogs, EveryFieldsBufferHoldsWhatTheLibraryMayPutThere)
{
   const struct {
      char *buf;
      size_t size;
   } buffers[] = {
      {string1, sizeof string1}, {string2, sizeof string2}, {string3, sizeof string3},
      {string4, sizeof string4}, {string5, sizeof string5}, {string6, sizeof string6},
      {arcstr1, sizeof arcstr1}, {arcstr2, sizeof arcstr2}, {arcstr3, sizeof arcstr3}, {arcstr4, sizeof arcstr4},
      {str_vramx, sizeof str_vramx}, {str_clutx, sizeof str_clutx}, {str_cluty, sizeof str_cluty},
   };
   int fields = 0;
   for (const Expect &e : Tables())
      for (auto &f : e.edits) {
         SCOPED_TRACE(testing::Message() << e.name << " element " << f.first);
         size_t size = 0;
         for (auto &b : buffers)
            if (b.buf == f.second)
               size = b.size;
         EXPECT_GE(size, (size_t)(e.d[f.first].d1 + 1) * 4);
         fields++;
      }
   EXPECT_EQ(fields, 16);
}

// Return in any field closes its dialog as the dialog's "OK" would; every
// other result (a button, Esc's -1) stays as the library gives it.
TEST(Dialogs, ReturnInAFieldMeansOk)
{
   TestInitAllegro();
   const struct {
      const char *name;
      DIALOG *d;
      int ok;
   } dialogs[] = {{"dlg_gp", dlg_gp, 8}, {"dlg_vtx_edit", dlg_vtx_edit, 14}, {"dlg_arc_gen", dlg_arc_gen, 10},
                  {"dlg_psx_tex_props", dlg_psx_tex_props, 20}};
   for (auto &g : dialogs) {
      SCOPED_TRACE(g.name);
      int fields = 0;
      for (int i = 0; g.d[i].proc; i++) {
         if (g.d[i].proc == d_button_proc || g.d[i].proc == d_box_proc || g.d[i].proc == d_text_proc ||
             g.d[i].proc == d_radio_proc) {
            EXPECT_EQ(DialogResult(g.d, i), i);
            continue;
         }
         fields++;
         for (int k : {KEY_ENTER, KEY_ENTER_PAD})
            EXPECT_EQ(g.d[i].proc(MSG_CHAR, &g.d[i], k << 8), D_CLOSE) << "element " << i;
         EXPECT_EQ(DialogResult(g.d, i), g.ok) << "element " << i;
      }
      EXPECT_GT(fields, 0);
      EXPECT_EQ(DialogResult(g.d, -1), -1);
   }
   EXPECT_EQ(DialogResult(dlg_xyz, 5), 5);
}

TEST(Dialogs, SetFieldStaysInsideItsBufferAndReadsBackAboutTheSame)
{
   TestInitAllegro();
   struct { int size; const char *fmt; float v; const char *text; } cases[] = {
      {12, "%3.3f", 1.5f, "1.500"},
      {12, "%1.3f", 0.25f, "0.250"},
      {12, "%3.3f", -12.125f, "-12.125"},
      {12, "%3.3f", 1e7f, "10000000.00"},      // decimals go first
      {12, "%3.3f", -1e6f, "-1000000.00"},
      {12, "%3.3f", 1e10f, "1.00000e+10"},     // the whole number would be cut: exponent
      {12, "%3.3f", -3e38f, "-3.0000e+38"},
      {20, "%3.3f", 1e15f, "999999986991104.000"},
      {20, "%3.3f", 1e19f, "1.000000e+19"},
      {20, "%3.3f", FLT_MAX, "3.402823e+38"},
      {12, "%3.3f", INFINITY, "inf"},
   };
   for (auto &c : cases) {
      SCOPED_TRACE(c.text);
      char buf[48];
      memset(buf, '#', sizeof(buf));
      SetField(buf, c.size, c.fmt, c.v);
      EXPECT_STREQ(buf, c.text);
      for (int i = c.size; i < (int)sizeof(buf); i++)
         ASSERT_EQ(buf[i], '#') << "written past the buffer at " << i;
      float back = 0.0f;
      ASSERT_EQ(sscanf(buf, "%f", &back), 1);
      if (isinf(c.v))
         EXPECT_EQ(back, c.v);
      else
         EXPECT_NEAR(back, c.v, fabsf(c.v) * 1e-3f);
   }
}

}  // namespace
