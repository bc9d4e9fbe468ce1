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

// What the callers rely on, by the names they use: where each table ends,
// which elements close it, which fields hold which buffer, the radio groups.
std::vector<Expect> Tables()
{
   return {
      {"dlg_gp", dlg_gp, GP_END, {GP_OK, GP_CANCEL}, {GP_X},
       {{GP_X, string1}, {GP_Y, string2}, {GP_Z, string3}}, {},
       {{GP_OK, "OK"}, {GP_CANCEL, "Cancel"}, {GP_APPLY, "Apply"}}},
      {"dlg_vtx_edit", dlg_vtx_edit, VTX_END, {VTX_OK, VTX_CANCEL}, {VTX_X, VTX_R},
       {{VTX_X, string1}, {VTX_Y, string2}, {VTX_Z, string3}, {VTX_R, string4}, {VTX_G, string5}, {VTX_B, string6}}, {},
       {{VTX_RLABEL, "R:"}, {VTX_GLABEL, "G:"}, {VTX_BLABEL, "B:"}, {VTX_OK, "OK"}, {VTX_CANCEL, "Cancel"},
        {VTX_APPLY, "Apply"}}},
      {"dlg_xyz", dlg_xyz, XYZ_END, {XYZ_X, XYZ_Y, XYZ_Z, XYZ_CANCEL}, {}, {}, {},
       {{XYZ_X, "X Axis"}, {XYZ_Y, "Y Axis"}, {XYZ_Z, "Z Axis"}, {XYZ_CANCEL, "Cancel"}}},
      {"dlg_arc_gen", dlg_arc_gen, ARC_ENDMARK, {ARC_OK, ARC_CANCEL}, {ARC_RADIUS, ARC_STEPS},
       {{ARC_RADIUS, arcstr1}, {ARC_START, arcstr2}, {ARC_END, arcstr3}, {ARC_STEPS, arcstr4}}, {},
       {{ARC_OK, "OK"}, {ARC_CANCEL, "Cancel"}}},
      {"dlg_psx_tex_props", dlg_psx_tex_props, TEX_END, {TEX_OK, TEX_SAVETIM, TEX_CANCEL}, {TEX_VRAMX, TEX_CLUTX},
       {{TEX_VRAMX, str_vramx}, {TEX_VRAMY, str_vramy}, {TEX_CLUTX, str_clutx}, {TEX_CLUTY, str_cluty}},
       {{TEX_4BIT, 2}, {TEX_8BIT, 2}, {TEX_15BIT, 2}, {TEX_ABR0, 3}, {TEX_ABR0 + 1, 3},
        {TEX_ABR0 + 2, 3}, {TEX_ABR0 + 3, 3}},
       {{TEX_4BIT, "4-bit"}, {TEX_8BIT, "8-bit"}, {TEX_15BIT, "15-bit"},
        {TEX_ABR0, " 50/50 "}, {TEX_ABR0 + 3, "100/25 "}, {TEX_OK, "OK"}, {TEX_SAVETIM, "Save .TIM"},
        {TEX_CANCEL, "Cancel"}}},
      {"dlg_framebuffers", dlg_framebuffers, FB_END, {FB_OK, FB_CANCEL}, {FB_FIRST},
       {{FB_FIRST, str_frame[0]}, {FB_FIRST + 1, str_frame[1]}, {FB_FIRST + 2, str_frame[2]},
        {FB_FIRST + 3, str_frame[3]}, {FB_SECOND, str_frame[4]}, {FB_SECOND + 1, str_frame[5]},
        {FB_SECOND + 2, str_frame[6]}, {FB_SECOND + 3, str_frame[7]}},
       {},
       {{FB_OK, "OK"}, {FB_CANCEL, "Cancel"}}},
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
      // Every edit field and radio button is one of the expected ones (each
      // kind shares one element procedure).
      DIALOG_PROC field = e.edits.empty() ? nullptr : e.d[e.edits[0].first].proc;
      DIALOG_PROC radio = e.radios.empty() ? nullptr : e.d[e.radios[0].first].proc;
      int edits = 0, radios = 0;
      for (int i = 0; i < e.end; i++) {
         edits += field && e.d[i].proc == field;
         radios += radio && e.d[i].proc == radio;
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
         EXPECT_EQ(e.d[r.first].proc, radio) << "element " << r.first;
         EXPECT_EQ(e.d[r.first].d1, r.second) << "group of element " << r.first;
      }
      for (auto &l : e.labels)
         EXPECT_STREQ((const char *)e.d[l.first].dp, l.second) << "element " << l.first;
   }
}

TEST(Dialogs, TheGeneralDialogSharesTheVertexDialogsFields)
{
   // Shared buffers: the general dialog's X, Y, Z are the vertex dialog's X, Y, Z,
   // so the general dialog opened after "Edit Vx" shows that vertex.
   for (int k = 0; k < 3; k++)
      EXPECT_EQ(dlg_gp[GP_X + k].dp, dlg_vtx_edit[VTX_X + k].dp);
   // The heading the transforms set is the dialog's first line of text.
   EXPECT_EQ(dlg_gp[GP_HEADING].proc, d_text_proc);
   EXPECT_EQ(dlg_gp[GP_HEADING].y, dlg_gp[0].y + 4);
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
         if (d[i].proc != d_box_proc && d[i].proc != d_text_proc) {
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
   EXPECT_EQ(dlg_vtx_edit[VTX_RLABEL].fg, makecol(255, 32, 32));
   EXPECT_EQ(dlg_vtx_edit[VTX_GLABEL].fg, makecol(32, 255, 32));
   EXPECT_EQ(dlg_vtx_edit[VTX_BLABEL].fg, makecol(32, 32, 255));
   EXPECT_EQ(dlg_vtx_edit[VTX_XLABEL].fg, 0xFFFF);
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
   struct Buffer {
      char *buf;
      size_t size;
   };
   const Buffer buffers[] = {
      {string1, sizeof string1}, {string2, sizeof string2}, {string3, sizeof string3},
      {string4, sizeof string4}, {string5, sizeof string5}, {string6, sizeof string6},
      {arcstr1, sizeof arcstr1}, {arcstr2, sizeof arcstr2}, {arcstr3, sizeof arcstr3}, {arcstr4, sizeof arcstr4},
      {str_vramx, sizeof str_vramx}, {str_vramy, sizeof str_vramy}, {str_clutx, sizeof str_clutx},
      {str_cluty, sizeof str_cluty},
   };
   std::vector<Buffer> all(buffers, buffers + sizeof(buffers) / sizeof(buffers[0]));
   for (int i = 0; i < 8; i++)
      all.push_back(Buffer{str_frame[i], sizeof str_frame[i]});
   int fields = 0;
   for (const Expect &e : Tables())
      for (auto &f : e.edits) {
         SCOPED_TRACE(testing::Message() << e.name << " element " << f.first);
         size_t size = 0;
         for (auto &b : all)
            if (b.buf == f.second)
               size = b.size;
         EXPECT_GE(size, (size_t)(e.d[f.first].d1 + 1) * 4);
         fields++;
      }
   EXPECT_EQ(fields, 25);
}

// Return in any field, or on a radio button (the focus after a click on
// one), closes its dialog as the dialog's "OK" would; every other result (a
// button, Esc's -1) stays as the library gives it.
TEST(Dialogs, ReturnInAFieldOrOnARadioButtonMeansOk)
{
   TestInitAllegro();
   const struct {
      const char *name;
      DIALOG *d;
      int ok;
   } dialogs[] = {{"dlg_gp", dlg_gp, GP_OK}, {"dlg_vtx_edit", dlg_vtx_edit, VTX_OK}, {"dlg_arc_gen", dlg_arc_gen, ARC_OK},
                  {"dlg_psx_tex_props", dlg_psx_tex_props, TEX_OK}};
   for (auto &g : dialogs) {
      SCOPED_TRACE(g.name);
      int closers = 0;
      for (int i = 0; g.d[i].proc; i++) {
         if (g.d[i].proc == d_button_proc || g.d[i].proc == d_box_proc || g.d[i].proc == d_text_proc) {
            EXPECT_EQ(DialogResult(g.d, i), i);
            continue;
         }
         closers++;
         for (int k : {KEY_ENTER, KEY_ENTER_PAD})
            EXPECT_EQ(g.d[i].proc(MSG_CHAR, &g.d[i], k << 8), D_CLOSE) << "element " << i;
         EXPECT_EQ(DialogResult(g.d, i), g.ok) << "element " << i;
      }
      EXPECT_GT(closers, 0);
      EXPECT_EQ(DialogResult(g.d, -1), -1);
   }
   EXPECT_EQ(DialogResult(dlg_xyz, XYZ_CANCEL), XYZ_CANCEL);
}

// The dialog manager gives a click to the element whose box holds the
// pointer: every pixel a radio button draws of its circle and its label lies
// in its box, so a click on the label chooses it. Space on one still only
// chooses it, as the library has it.
TEST(Dialogs, RadioLabelsLieInsideWhatTakesTheirClicks)
{
   TestInitAllegro();
   int radios = 0;
   for (int i = 0; dlg_psx_tex_props[i].proc; i++) {
      DIALOG d = dlg_psx_tex_props[i];
      if (d.proc == d_box_proc || d.proc == d_text_proc || d.proc == d_button_proc || d.dp == str_vramx ||
          d.dp == str_vramy || d.dp == str_clutx || d.dp == str_cluty)
         continue;
      radios++;
      SCOPED_TRACE((const char *)d.dp);
      clear_to_color(screen, 0x1234);
      d.flags |= D_SELECTED;
      d.proc(MSG_DRAW, &d, 0);
      int inside = 0, outside = 0, right = -1;
      for (int y = d.y - 4; y < d.y + d.h + 4; y++)
         for (int x = d.x - 4; x < d.x + d.w + 40; x++) {
            int c = getpixel(screen, x, y);
            if (c == 0x1234 || c == d.bg)
               continue;
            // The library's circle stands one pixel below its box; no label row does.
            if (x >= d.x && x < d.x + d.w && y >= d.y && y <= d.y + d.h)
               inside++;
            else
               outside++;
            right = x > right ? x : right;
         }
      EXPECT_GT(inside, 0);
      EXPECT_EQ(outside, 0);
      EXPECT_GE(right, d.x + text_length(font, (const char *)d.dp)) << "the label is drawn";
      EXPECT_NE(d.proc(MSG_CHAR, &d, (KEY_SPACE << 8) | ' '), D_CLOSE);
   }
   EXPECT_EQ(radios, 7);   // three depths and four rates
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
