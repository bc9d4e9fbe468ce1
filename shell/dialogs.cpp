// The modal dialog tables, the text buffers behind their fields, and the field formatting helper.
#include <stdio.h>
#include <string.h>
#include "shell.h"
#include "../textures/textures.h"

// Behind the general and the vertex dialogs, shared by both: the general
// dialog opened after "Edit Vx" shows that vertex's coordinates.
char string1[FIELDBYTES], string2[FIELDBYTES], string3[FIELDBYTES];
char string4[FIELDBYTES], string5[FIELDBYTES], string6[FIELDBYTES];
char arcstr1[FIELDBYTES], arcstr2[FIELDBYTES], arcstr3[FIELDBYTES], arcstr4[FIELDBYTES];   // behind the arc dialog

// Whether a dialog message is Return, on either keypad (the key's scancode is its high byte).
static int ReturnCloses(int msg, int c)
{
   return msg == MSG_CHAR && ((c >> 8) == KEY_ENTER || (c >> 8) == KEY_ENTER_PAD);
}

/* FieldProc: the library's edit field, refusing characters outside ASCII:
   numbers need nothing beyond it, and a field then holds as many bytes as
   characters (its buffer has room for UTF-8 all the same). */
static int FieldProc(int msg, DIALOG *d, int c)
{
   if (msg == MSG_UCHAR && c > 127)
      return D_USED_CHAR;
   // Return closes the dialog from a field as its "OK" would (DialogResult
   // turns the field into that button); the library's field ignores it.
   if (ReturnCloses(msg, c))
      return D_CLOSE;
   return d_edit_proc(msg, d, c);
}

/* RadioProc, CheckProc: the library's radio button and check box, which
   Return closes the dialog from as from a field: a click gives one the
   focus, and the library's own would take Return as another click. */
static int RadioProc(int msg, DIALOG *d, int c)
{
   return ReturnCloses(msg, c) ? D_CLOSE : d_radio_proc(msg, d, c);
}

static int CheckProc(int msg, DIALOG *d, int c)
{
   return ReturnCloses(msg, c) ? D_CLOSE : d_check_proc(msg, d, c);
}

void DialogChoose(DIALOG *dialog, int elem, int on)
{
   if (on)
      dialog[elem].flags |= D_SELECTED;
   else
      dialog[elem].flags &= ~D_SELECTED;
}

int DialogChosen(const DIALOG *dialog, int elem)
{
   return (dialog[elem].flags & D_SELECTED) != 0;
}

int DialogResult(DIALOG *dialog, int closedby)
{
   if (closedby < 0 || !(dialog[closedby].proc == FieldProc || dialog[closedby].proc == RadioProc ||
                         dialog[closedby].proc == CheckProc))
      return closedby;
   for (int i = 0; dialog[i].proc; i++)
      if (dialog[i].proc == d_button_proc && (dialog[i].flags & D_EXIT))
         return i;
   return closedby;
}

// Edit fields take at most 9 characters (d1); the caret starts at 1 (d2).
#define EDIT(x, y, w, fg, bg, flags, buf) {FieldProc, x, y, w, 16, fg, bg, 0, flags, 9, 1, (void *)(buf), NULL, NULL}
#define TEXT(x, y, w, fg, bg, s) {d_text_proc, x, y, w, 16, fg, bg, 0, 0, 0, 0, (void *)(s), NULL, NULL}
#define BUTTON(x, y, w, fg, bg, flags, s) {d_button_proc, x, y, w, 16, fg, bg, 0, flags, 0, 0, (void *)(s), NULL, NULL}
#define BOX(x, y, w, h, fg, bg) {d_box_proc, x, y, w, h, fg, bg, 0, 0, 0, 0, NULL, NULL, NULL}
#define ENDMARK {NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, NULL, NULL}
// A radio button or check box as wide as its label, so the label takes a click too.
#define CHOICE(x, y, w, group, s) {RadioProc, x, y, w, 8, 0xFFE0, 0x4208, 0, 0, group, 0, (void *)(s), NULL, NULL}
#define CHECK(x, y, w, s) {CheckProc, x, y, w, 8, 0xFFE0, 0x4208, 0, 0, 1, 0, (void *)(s), NULL, NULL}
// A choice's width worked out from its label: its circle, the gap the library leaves, 8-pixel glyphs.
#define RADIOW(s) (11 + 8 * ((int)sizeof(s) - 1))
#define RADIO(x, y, group, s) CHOICE(x, y, RADIOW(s), group, s)

// Colours of the tables, 16-bit.
#define WHITE    0xFFFF
#define GREY     0x630C
#define DARKGREY 0x4208
#define CYAN     0x07FF
#define YELLOW   0xFFE0
#define GREEN    0x07E0
#define BLUE     0x001F
#define DARKBLUE 0x000A

/* Each table's rows are in the order of its names in shell.h (the comment
   on a row is its name): a row added here is a name added there. The
   heading (GP_HEADING) is set by the caller ("Scale Model" and so on). */
DIALOG dlg_gp[] = {
   BOX(200, 400, 200, 96, WHITE, GREY),
   TEXT(204, 404, 196, CYAN, GREY, "dlg heading text here"),   // GP_HEADING
   TEXT(204, 422, 64, WHITE, GREY, "X:"),
   TEXT(204, 438, 64, WHITE, GREY, "Y:"),
   TEXT(204, 454, 64, WHITE, GREY, "Z:"),
   EDIT(240, 422, 80, YELLOW, DARKGREY, D_SELECTED, string1),   // GP_X
   EDIT(240, 438, 80, YELLOW, DARKGREY, 0, string2),            // GP_Y
   EDIT(240, 454, 80, YELLOW, DARKGREY, 0, string3),            // GP_Z
   BUTTON(210, 474, 52, WHITE, GREY, D_EXIT, "OK"),             // GP_OK
   BUTTON(274, 474, 52, WHITE, GREY, D_EXIT, "Cancel"),         // GP_CANCEL
   BUTTON(338, 474, 52, WHITE, GREY, 0, "Apply"),               // GP_APPLY: no exit, it only toggles
   ENDMARK                                                      // GP_END
};

// The "R:", "G:", "B:" labels are tinted by InitDialogColours.
DIALOG dlg_vtx_edit[] = {
   BOX(200, 400, 216, 96, WHITE, GREY),
   TEXT(204, 404, 196, CYAN, GREY, "Edit Vertex Parameters"),
   TEXT(204, 422, 32, WHITE, GREY, "X:"),                       // VTX_XLABEL
   TEXT(204, 438, 32, WHITE, GREY, "Y:"),                       // VTX_YLABEL
   TEXT(204, 454, 32, WHITE, GREY, "Z:"),                       // VTX_ZLABEL
   TEXT(320, 422, 32, WHITE, GREY, "R:"),                       // VTX_RLABEL
   TEXT(320, 438, 32, WHITE, GREY, "G:"),                       // VTX_GLABEL
   TEXT(320, 454, 32, WHITE, GREY, "B:"),                       // VTX_BLABEL
   EDIT(224, 422, 72, YELLOW, DARKGREY, D_SELECTED, string1),   // VTX_X
   EDIT(224, 438, 72, YELLOW, DARKGREY, 0, string2),            // VTX_Y
   EDIT(224, 454, 72, YELLOW, DARKGREY, 0, string3),            // VTX_Z
   EDIT(340, 422, 64, YELLOW, DARKGREY, D_SELECTED, string4),   // VTX_R
   EDIT(340, 438, 64, YELLOW, DARKGREY, 0, string5),            // VTX_G
   EDIT(340, 454, 64, YELLOW, DARKGREY, 0, string6),            // VTX_B
   BUTTON(210, 474, 52, WHITE, GREY, D_EXIT, "OK"),             // VTX_OK
   BUTTON(280, 474, 52, WHITE, GREY, D_EXIT, "Cancel"),         // VTX_CANCEL
   BUTTON(350, 474, 52, WHITE, GREY, 0, "Apply"),               // VTX_APPLY
   ENDMARK                                                      // VTX_END
};

DIALOG dlg_xyz[] = {
   BOX(200, 400, 172, 112, WHITE, GREY),
   TEXT(212, 404, 196, CYAN, GREY, "Choose Mirror Axis"),
   BUTTON(256, 424, 60, WHITE, DARKGREY, D_EXIT, "X Axis"),     // XYZ_X
   BUTTON(256, 444, 60, WHITE, DARKGREY, D_EXIT, "Y Axis"),     // XYZ_Y
   BUTTON(256, 464, 60, WHITE, DARKGREY, D_EXIT, "Z Axis"),     // XYZ_Z
   BUTTON(260, 488, 52, WHITE, DARKGREY, D_EXIT, "Cancel"),     // XYZ_CANCEL
   ENDMARK                                                      // XYZ_END
};

DIALOG dlg_arc_gen[] = {
   BOX(200, 400, 216, 112, WHITE, GREY),
   TEXT(204, 404, 196, CYAN, GREY, "Generate Arc of Vertices"),
   TEXT(204, 422, 32, WHITE, GREY, "Radius:"),
   TEXT(204, 438, 32, WHITE, GREY, "Start angle:"),
   TEXT(204, 454, 32, WHITE, GREY, "End angle:"),
   TEXT(204, 470, 32, WHITE, GREY, "Num verts:"),
   EDIT(300, 422, 64, YELLOW, DARKGREY, D_SELECTED, arcstr1),   // ARC_RADIUS
   EDIT(300, 438, 64, YELLOW, DARKGREY, 0, arcstr2),            // ARC_START
   EDIT(300, 454, 64, YELLOW, DARKGREY, 0, arcstr3),            // ARC_END
   EDIT(300, 470, 32, YELLOW, DARKGREY, D_SELECTED, arcstr4),   // ARC_STEPS
   BUTTON(228, 488, 52, WHITE, DARKGREY, D_EXIT, "OK"),         // ARC_OK
   BUTTON(328, 488, 52, WHITE, DARKGREY, D_EXIT, "Cancel"),     // ARC_CANCEL
   ENDMARK                                                      // ARC_ENDMARK
};

/* Radio groups: 2 colour mode, 3 semi-transparency. "Save .TIM" closes the
   dialog too: its caller saves the page and shows the dialog again. The
   notes of the console page and the CLUT rows are filled as it opens. */
DIALOG dlg_psx_tex_props[] = {
   BOX(200, 200, 400, 144, WHITE, DARKGREY),
   TEXT(204, 202, 196, CYAN, DARKGREY, "PSX Texture Properties"),
   TEXT(204, 218, 32, GREEN, DARKGREY, "VRAM X:"),
   EDIT(264, 218, 64, YELLOW, DARKBLUE, D_SELECTED, str_vramx),   // TEX_VRAMX
   TEXT(404, 218, 32, GREEN, DARKGREY, "VRAM Y:"),
   EDIT(464, 218, 64, YELLOW, DARKBLUE, 0, str_vramy),            // TEX_VRAMY
   TEXT(404, 258, 128, GREY, DARKGREY, str_clutnote),             // TEX_CLUTNOTE
   TEXT(204, 242, 32, GREEN, DARKGREY, "Colour:"),
   RADIO(264, 242, 2, "4-bit"),                                   // TEX_4BIT
   RADIO(264, 250, 2, "8-bit"),                                   // TEX_8BIT
   RADIO(264, 258, 2, "15-bit"),                                  // TEX_15BIT
   TEXT(404, 242, 32, GREEN, DARKGREY, "CLUT X:"),
   TEXT(404, 250, 32, GREEN, DARKGREY, "CLUT Y:"),
   EDIT(464, 242, 64, YELLOW, DARKBLUE, D_SELECTED, str_clutx),   // TEX_CLUTX
   EDIT(464, 250, 64, YELLOW, DARKBLUE, 0, str_cluty),            // TEX_CLUTY
   TEXT(204, 274, 32, GREEN, DARKGREY, "ABR:"),
   RADIO(264, 274, 3, " 50/50 "),                                 // TEX_ABR0
   RADIO(264, 282, 3, "100/100"),
   RADIO(264, 290, 3, "100/-100"),
   RADIO(264, 298, 3, "100/25 "),
   {d_button_proc, 436, 294, 54, 16, WHITE, GREY, 0, D_EXIT, 0, 0, (void *)"OK", NULL, NULL},          // TEX_OK
   {d_button_proc, 436, 270, 112, 16, WHITE, BLUE, 0, D_EXIT, 0, 0, (void *)"Save .TIM", NULL, NULL},  // TEX_SAVETIM
   {d_button_proc, 494, 294, 54, 16, WHITE, GREY, 0, D_EXIT, 0, 0, (void *)"Cancel", NULL, NULL},      // TEX_CANCEL
   TEXT(204, 314, 128, GREY, DARKGREY, str_pagenote),             // TEX_PAGENOTE
   TEXT(204, 322, 128, GREY, DARKGREY, "2. CLUT X must be a multiple of 16"),
   TEXT(204, 330, 128, GREY, DARKGREY, "3. ABR = semi-transparency mode"),
   ENDMARK                                                        // TEX_END
};

// The display's two frame buffers, a row each: x, y, width and height.
DIALOG dlg_framebuffers[] = {
   BOX(200, 200, 320, 112, WHITE, DARKGREY),
   TEXT(204, 202, 196, CYAN, DARKGREY, "Frame Buffers"),
   TEXT(244, 218, 48, GREEN, DARKGREY, "X"),
   TEXT(308, 218, 48, GREEN, DARKGREY, "Y"),
   TEXT(372, 218, 48, GREEN, DARKGREY, "Width"),
   TEXT(436, 218, 48, GREEN, DARKGREY, "Height"),
   TEXT(204, 234, 32, GREEN, DARKGREY, "1:"),
   EDIT(244, 234, 48, YELLOW, DARKBLUE, D_SELECTED, str_frame[0]),   // FB_FIRST: buffer 1's x, y, width, height
   EDIT(308, 234, 48, YELLOW, DARKBLUE, 0, str_frame[1]),
   EDIT(372, 234, 48, YELLOW, DARKBLUE, 0, str_frame[2]),
   EDIT(436, 234, 48, YELLOW, DARKBLUE, 0, str_frame[3]),
   TEXT(204, 250, 32, GREEN, DARKGREY, "2:"),
   EDIT(244, 250, 48, YELLOW, DARKBLUE, 0, str_frame[4]),            // FB_SECOND
   EDIT(308, 250, 48, YELLOW, DARKBLUE, 0, str_frame[5]),
   EDIT(372, 250, 48, YELLOW, DARKBLUE, 0, str_frame[6]),
   EDIT(436, 250, 48, YELLOW, DARKBLUE, 0, str_frame[7]),
   BUTTON(244, 274, 54, WHITE, GREY, D_EXIT, "OK"),                 // FB_OK
   BUTTON(308, 274, 54, WHITE, GREY, D_EXIT, "Cancel"),             // FB_CANCEL
   TEXT(204, 294, 128, GREY, DARKGREY, "A width or height of 0: no buffer"),
   ENDMARK                                                          // FB_END
};

/* Radio groups: 1 width, 2 height. The colour fields are red, green and
   blue of the light and the ambient colour, 0 .. 255 each. */
DIALOG dlg_console[] = {
   BOX(200, 200, 400, 160, WHITE, DARKGREY),
   TEXT(204, 202, 196, CYAN, DARKGREY, "Console View Settings"),
   TEXT(204, 218, 88, GREEN, DARKGREY, "Width:"),
   CHOICE(296, 218, 40, 1, "256"),                                // CON_W256
   CHOICE(344, 218, 40, 1, "320"),
   CHOICE(392, 218, 40, 1, "368"),
   CHOICE(440, 218, 40, 1, "512"),
   CHOICE(488, 218, 40, 1, "640"),
   TEXT(204, 234, 88, GREEN, DARKGREY, "Height:"),
   CHOICE(296, 234, 40, 2, "240"),                                // CON_H240
   CHOICE(344, 234, 40, 2, "480"),                                // CON_H480
   TEXT(204, 250, 88, GREEN, DARKGREY, "Light:"),
   EDIT(296, 250, 40, YELLOW, DARKBLUE, 0, str_conlight[0]),      // CON_LIGHTR
   EDIT(344, 250, 40, YELLOW, DARKBLUE, 0, str_conlight[1]),      // CON_LIGHTG
   EDIT(392, 250, 40, YELLOW, DARKBLUE, 0, str_conlight[2]),      // CON_LIGHTB
   TEXT(204, 266, 88, GREEN, DARKGREY, "Ambient:"),
   EDIT(296, 266, 40, YELLOW, DARKBLUE, 0, str_conambient[0]),    // CON_AMBR
   EDIT(344, 266, 40, YELLOW, DARKBLUE, 0, str_conambient[1]),    // CON_AMBG
   EDIT(392, 266, 40, YELLOW, DARKBLUE, 0, str_conambient[2]),    // CON_AMBB
   TEXT(204, 282, 88, GREEN, DARKGREY, "Near limit:"),
   EDIT(296, 282, 56, YELLOW, DARKBLUE, 0, str_connear),          // CON_NEAR
   TEXT(360, 282, 184, GREY, DARKGREY, "console units, 0: H / 2"),
   CHECK(296, 300, 64, "Dither"),                                 // CON_DITHER
   BUTTON(436, 318, 54, WHITE, GREY, D_EXIT, "OK"),               // CON_OK
   BUTTON(494, 318, 54, WHITE, GREY, D_EXIT, "Cancel"),           // CON_CANCEL
   TEXT(204, 342, 392, GREY, DARKGREY, "Red, green, blue 0 .. 255; the light at the eye"),
   ENDMARK                                                        // CON_END
};

/* InitDialogColours: the vertex dialog's colour labels in their own colours;
   needs the screen's colour depth, so it runs at start-up, not at load time. */
void InitDialogColours(void)
{
   dlg_vtx_edit[VTX_RLABEL].fg = makecol(255, 32, 32);
   dlg_vtx_edit[VTX_GLABEL].fg = makecol(32, 255, 32);
   dlg_vtx_edit[VTX_BLABEL].fg = makecol(32, 32, 255);
}

/* SetField: v formatted by fmt (one float conversion) into a dialog buffer of
   size bytes, never past its end. Text that does not fit loses decimals
   first; when even the whole-number part would be cut, the value goes in as
   an exponent instead ("1.000e+11"), so it reads back as about the same
   number rather than one some powers of ten smaller. */
void SetField(char *buf, int size, const char *fmt, float v)
{
   if (size <= 0)
      return;
   int n = snprintf(buf, size, fmt, (double)v);
   if (n < size || strchr(buf, '.'))
      return;
   for (int p = 6; p >= 0; p--)
      if (snprintf(buf, size, "%.*e", p, (double)v) < size)
         return;
   // A buffer too small for any exponent form keeps the cut text.
   snprintf(buf, size, fmt, (double)v);
}
