// The editor shell: screen bitmaps, buttons and zones, status line, dialogs and file commands.
#ifndef VYK_SHELL_H
#define VYK_SHELL_H

#include <limits.h>
#include <allegro.h>
#include "../render/render.h"

extern DATAFILE *datafile;   // "vyk.dat": 0..44 and 48, 49 button faces, 45 font, 47 cursor

extern char mystring[80];    // shared buffer for status messages with numbers

// Start-up: the bitmaps and the depth buffer (exits with status 1 when memory
// runs out), and "vyk.dat" from the working directory or beside the program.
void CreateBitmaps(void);
// Without a display (headless.cpp): the library in 16-bit RGB565 colour; with an 800 x 600
// memory bitmap as the screen and the editor's own bitmaps, what the tests and fuzzers run on.
void StartHeadlessLibrary(void);
void StartHeadless(void);
DATAFILE *LoadDatafile(void);   // NULL when none is found or the one found is damaged
int DatafileLooksWhole(const unsigned char *bytes, long size);   // the file's structure, before the library reads it

#define MAXBUTTONS 100
#define MAXZONES   20

/* The buttons by name: their positions in the button table of buttons.cpp,
   whose rows are in this order (a new button is a row there and a name
   here, in the same place). Groups run in order: each window's three views
   and nine zooms, the perspective view's buttons from nearer to turn X -1. */
enum {
   BTN_VIEW1 = 0,            // window 1 views X-Z, X-Y, Z-Y: 0, 1, 2
   BTN_VIEW2 = 3,            // window 2 views X-Z, X-Y, Z-Y: 3, 4, 5
   BTN_ZOOM1 = 6,            // window 1 zooms 0.2 .. 5.0: 6 .. 14
   BTN_ZOOM2 = 15,           // window 2 zooms 0.2 .. 5.0: 15 .. 23
   BTN_NEARER = 24,          // perspective: camera nearer
   BTN_FARTHER,              // camera farther
   BTN_TURNYUP,              // turn about Y, +1
   BTN_TURNYDOWN,            // turn about Y, -1
   BTN_TURNXUP,              // turn about X, +1 (and the camera up, once a click)
   BTN_TURNXDOWN,            // turn about X, -1 (and the camera down)
   BTN_NEW,                  // 30
   BTN_LOAD,
   BTN_SAVE,
   BTN_QUIT,
   BTN_ADDVX,                // 34
   BTN_EDITVX,
   BTN_DELVX,
   BTN_ADDPY,                // 37
   BTN_REVPY,
   BTN_DELPY,
   BTN_SCALE,                // 40
   BTN_XLATE,
   BTN_ROTATE,
   BTN_GRID,                 // 43
   BTN_SNAPGRID,
   BTN_SNAPVERT,
   BTN_MIRROR,               // 46
   BTN_ARC,
   BTN_SHADE,                // 48: the selected polygon's shade, gouraud, filling
   BTN_GOURAUD,
   BTN_FILLING,
   BTN_TEXVIEW,              // 51: window 2 shows the texture page
   BTN_LOADLIST,             // 52 .. 54 lie inside zone 1, served in the texture view
   BTN_LOADTEX,
   BTN_SAVELIST,
   BTN_TURNSZERO,            // 55: perspective: turns to 0
   BTN_REVALL,               // 56
   BTN_FULLSCREEN,           // 57: full-screen perspective view
   BTN_SHADEALL,             // 58: "To All" of shade, gouraud, filling
   BTN_GOURAUDALL,
   BTN_FILLINGALL,
   BTN_SEMITRANS,            // 61: the selected polygon's console properties
   BTN_UNLIT,
   BTN_TWOSIDED,
   BTN_SEMITRANSALL,         // 64: their "To All"
   BTN_UNLITALL,
   BTN_TWOSIDEDALL,
   BTN_CONSOLE,              // 67: perspective: the console view on or off; a right click its settings
   NUMBUTTONDEFS             // 68
};
#define NUMZOOMS 9           // zoom buttons of a window

// The zones by name, in the order of the zone table of buttons.cpp.
enum {
   ZONE_WINDOW1,             // edit window 1 (left)
   ZONE_WINDOW2,             // edit window 2 (right), or the texture page display
   ZONE_SLIDERS,             // the colour sliders
   ZONE_PERSP,               // the perspective view
   ZONE_SWATCHES,            // the selected polygon's colour swatches
   ZONE_TEXWORDS,            // its console page, depth and CLUT row, each stepped by a click
   NUMZONEDEFS
};

/* The redraw mask of a pass: what the views redraw at its end, perspective
   first. A command assigns it rather than adds to it. */
enum {
   REDRAW_WINDOW1 = 1,
   REDRAW_WINDOW2 = 2,
   REDRAW_PERSP = 4,
   REDRAW_WINDOWS = REDRAW_WINDOW1 | REDRAW_WINDOW2,
   REDRAW_ALL = REDRAW_WINDOWS | REDRAW_PERSP,
};

struct Button {
   int x, y;                 // top-left corner on the screen
   int w, h;                 // hit area is (w + 1) x (h + 1)
   int imgon;                // datafile index of the pressed face
   int imgoff;               // datafile index of the normal face
   char label[40];           // centred text, empty for image-only buttons
};

struct Zone {
   int x1, y1, x2, y2;       // inclusive corners
};

extern Button mybutton[MAXBUTTONS];
extern int numbuttons;       // 68 once InitButtons has run
extern Zone myzone[MAXZONES];
extern int numzones;         // 5 once InitZones has run

int InitButtons(void);       // returns the number of buttons made
int InitZones(void);         // returns the number of zones made
void CreateButton(int index, int x, int y, short w, short h, int imgoff, int imgon, const char *label);
void CreateZone(int index, int x1, int y1, int x2, int y2);
void DrawButton(int index, int state);   // state -1 = pressed, else normal
int getButton(int count);    // first button under the pointer, or -1
int getZone(int count);      // first zone under the pointer, or -1

void Status(const char *msg);
void ConfirmQuit(void);

/* The screen as a whole (screen.cpp): the views and the polygon panel with
   the buttons that stand in them, the zoom of a window by its button, the
   whole background, and the views again after a command. */
void DrawView(int window);
void DrawPolyProps(void);
int SetZoom(int button, float zoom);   // returns the window number, 1 or 2
void DrawBackGround(void);
void RefreshViews(void);

struct Keys;
/* The full-screen perspective view (fullscreen.cpp): its own loop until the
   user leaves it, one pass of it at a time, then the whole editor screen again. */
void FullScreen(void);
int FullScreenPass(Keys *keys, int drag, int dx, int dy);   // one pass of FullScreen's loop; 0 when the user leaves
/* PreviewName: "prev%d." and ext in name (size bytes), the number from the
   calendar time, or the next one up (round from 999 to 0) that names no
   file yet; "" when all 1000 are taken. */
void PreviewName(char *name, int size, const char *ext);

/* The console view in the editor (console.cpp). InitConsoleView: the
   editor's own view, the console view's default settings and its VRAM, at
   start-up. SwitchConsoleView: the perspective view from one view to the
   other (P and the button, in the full-screen view too). ConsoleViewCmd:
   the button's command, which also says on the status line what the view
   now shows. ConsoleSettingsFlow: the settings dialog until "OK" with
   values that pass, or "Cancel" (non-zero when the settings changed).
   PagesChanged: the texture pages are no longer what the console view's
   VRAM was built from (a page loaded, cleared, placed or given back by
   undo); it is built again before the next console frame. */
struct ConsoleSettings;
void InitConsoleView(void);
void SwitchConsoleView(void);
int ConsoleViewCmd(void);
int ConsoleSettingsFlow(void);
void PagesChanged(void);
void PutConsoleDlgVals(const ConsoleSettings *s);   // the dialog filled from s
int GetConsoleDlgVals(ConsoleSettings *s);                 // 0 all taken into s, 1 one refused (said on the status line)

// Runs the quit question; returns non-zero when the user said yes. ConfirmQuit
// exits on yes; tests call this to see the answer without ending the process.
int AskQuit(void);

/* Keys: which key presses have been used up. A press is spent by a key
   that acts once per press, or by a question, dialog, file selector or
   full-screen view that it answered or left (the C that chose "Cancel", the
   Esc that left the full screen): those keys are down when the editor looks
   again, but are not the editor's. A key is fresh again once released. */
struct Keys {
   unsigned char spent[KEY_MAX];
   int modals;               // uimodals when the keys were last looked at
};
void KeysInit(Keys *k, int heldspent);   // heldspent: keys down now count as spent
int KeyDown(Keys *k, int key);           // down and not spent: acts in every pass
int KeyOnce(Keys *k, int key);           // down and not spent, and now spent: acts once a press
// While waiting for input: a key released since is fresh again. Without
// this, a key pressed, released and pressed again with no pass between
// would still count as the first press.
void KeysWatch(Keys *k);

// The main loop's input handling, one pass at a time (see vyk.cpp).
struct LoopState {
   char path[PATH_MAX];      // the file path shared by every file selector: a full path of this system
   int leftnow, leftbefore;  // left button down in this pass / in the previous one
   int rightnow, rightbefore;   // the same for the right button
   Keys keys;                // Space, Backspace, F, P, F4, Esc and Ctrl+Z, Ctrl+Y act once per press
   int texgrab;              // the texture corner a left press on the page grabbed, held to the release; -1 none
   int texgrabpoly;          // the polygon it belongs to
};
void InitLoopState(LoopState *ls);
int RunKeys(LoopState *ls, int mask);       // keyboard stage; returns the new mask
int RunLeftZone(LoopState *ls, int mask);   // left-button zone stage
int RunHeld(int mask);                      // held-button stage
int TexDragging(LoopState *ls);             // non-zero while the left button holds a texture corner grabbed
int RunClick(LoopState *ls, int mask);      // click stage
int RunRightZone(LoopState *ls, int mask);  // right-button zone stage
void Redraw(int mask);                      // perspective, then window 2, then window 1
void DrawChosenButtons(void);               // view, zoom and toggle buttons as they stand
void FitZooms(void);                        // both edit windows zoomed to show the whole model

/* The command table (commands.cpp): every button's command as one record of
   its buttons, its handler, how long the button shows pressed, the redraw
   mask it leaves and its undo step. RunCommand runs the command that
   button b starts with a click, as a click does (a key that does what a
   button does runs it so); returns the new mask. */
int RunCommand(LoopState *ls, int b, int mask);
int RunTexViewButtons(LoopState *ls, int mask);   // the buttons inside the texture page display
int RunRightClick(LoopState *ls, int mask);       // the buttons a right click acts on, once a press
extern const float zoomsteps[NUMZOOMS];           // the zoom of each zoom button, 0.2 .. 5.0
void DrawChoice(int first, int last, int chosen); // buttons first..last normal, chosen pressed

/* The editing commands (edits.cpp): each reads the pointer or runs its
   dialog, makes its edit through the model library, and says on the status
   line and draws what it did. Those of the buttons are run through the
   command table, which draws the button and pauses. */
void SetCursor(int window);       // the cursor from the pointer in edit window 1 or 2
void AddVertCmd(void);
int SelectVertCmd(void);          // the vertex at the cursor selected; its index, or -1
void MoveVertCmd(int window);     // the first selected vertex to the cursor, in that window's plane
void EditVertCmd(void);
void DeleteVertCmd(void);
void AddPolyCmd(void);            // on the current texture page
void DeletePolyCmd(void);
void ReversePolyCmd(void);
void ReverseAllCmd(void);
int StepPolyPropCmd(int which);   // 0 when no polygon is selected
void TogglePolyFlagCmd(int which);
void ToAllFlagCmd(int which);
int PickPolyCmd(void);            // the polygon at the pointer in the perspective view; 0 when none
int GrabTexVertCmd(void);         // the texture corner at the pointer on the page image grabbed; its slot, or -1
void DragTexVertCmd(int k);       // corner k to the texel under the pointer, held to the page
int StepTexWordsCmd(int y);       // the panel's page (row y 516..529), depth or CLUT row line clicked: 1 when it stepped
int XformFlow(int kind);          // 1 scale, 2 translate, 3 rotate through the dialog; non-zero after "OK"
void XformFields(int kind);       // that transform by the dialog's fields, as "OK" makes it
int MirrorFlow(void);             // non-zero when an axis was chosen
void GenerateArcCmd(void);
void NewModelCmd(void);

/* ReadDialogFloat, ReadDialogInt: the number a dialog field begins with, as
   "%f" and "%d" read it, into *v; a field without one leaves *v alone, and
   so does a float too large for its type ("1e39", which would otherwise put
   an infinity into the model). Integers beyond int stop at its ends.
   Return 1 when a number was read. */
int ReadDialogFloat(const char *text, float *v);
int ReadDialogInt(const char *text, int *v);

// File commands, started by the buttons; each refreshes the screen itself.
// path is the main loop's buffer of PATH_MAX bytes.
void LoadModelCmd(char *path);
// What "Load" does once a file is chosen (also for a model named on the
// command line): the load, its status line or its error alert, the re-fit.
int LoadModelFile(char *path);   // the reader's result
/* WatchImport: what watches a load through the model library while "Load"
   runs it: its stage on the status line once it has taken half a second
   (permille -1: its seconds instead of a share); 1 when Esc stops it. */
int WatchImport(const char *stage, int permille, double seconds);
// Whether a chosen path fits the path buffer and the file selector's own; a
// longer one (which the selector would have cut into another name) is
// refused on the status line.
int PathFits(const char *path);
void SaveModelCmd(char *path);
int AskNormals(void);            // the question before a save of shaded polygons, asked through the seam
void LoadListCmd(char *path);
// What "Load List" does once a list is chosen (also for a list named on the
// command line): clears the pages, loads the list, redraws the strip.
void LoadListFile(char *path);
void SaveListCmd(char *path);
void LoadTextureCmd(char *path);
// "Save .TIM" in the texture properties dialog: page saved as a TIM with the placement of place.
void SaveTimCmd(char *path, int page, const struct TexturePage *place);
/* The texture pages in the editor (texprops.cpp): the texture properties
   dialog for page, until it is closed ("Save .TIM" chooses the file in
   path); its values to and from a page; the question where a TIM goes
   (asktimplace's, through the seam); the edit colour of a page's pixel. */
void TexPropsFlow(char *path, int page);
void PutPsxTexDlgVals(int page);   // fills the dialog from the page
// The dialog's values as a placement of page into place: 0 all accepted, 1 one refused (the reason on the status line)
int GetPsxTexDlgVals(int page, struct TexturePage *place);
int AskTimPlace(int page, const char *covered, const struct TexturePage *own, const struct TexturePage *free);
void SetRGBFromTexture(int colour);   // edit colour from an RGB565 pixel value

/* The model's file and the other files a save writes (filecmds.cpp).
   ProposeFile sets the path buffer to what a save offers: own, the file
   the thing saved was loaded from or last saved as, or when there is none
   the folder the buffer names, without a file name. MayReplace tells
   whether a save may write path: yes when no regular file is there or it is
   own, else the user is asked "Replace NAME?" and Return or Esc say no. */
void ProposeFile(char *path, const char *own);
int MayReplace(const char *path, const char *own);
extern char listfile[PATH_MAX];   // the texture list last loaded or saved, "" for none

// The thumbnail of a page, or of all of them, drawn into the strip from the page bitmaps.
void DrawThumb(int page);
void DrawThumbs(void);

/* The VRAM map in window 2 (vrammap.cpp): M shows it and goes back to the
   view before (ToggleVramMap, the redraw it needs); the problems on the
   status line; a click on it (VramMapLeft: the redraw, 0 for none); the
   frame buffer dialog. */
int ToggleVramMap(void);
void VramStatus(void);
int VramMapLeft(char *path);
void FrameBufferFlow(void);

/* Texture pages in undo steps (pagesteps.cpp). A load or "New" copies the
   pages first (CopyPages: all of them, or those an import filled), frees
   those an import filled for the model it replaces, and hands the pages
   that then differ from the copy to its undo step (PageChanges, which
   takes the copy); a load that left the model as it was puts them back
   instead (PutPagesBack). FreeModelPages is what "New" does of this. */
struct PageSet;
struct UndoExtra;
PageSet *CopyPages(int importedonly);
PageSet *CopyPagesOf(int page);   // that one page alone
void FreeImportedPages(void);
UndoExtra PageChanges(PageSet *before);
void PutPagesBack(PageSet *before);
UndoExtra FreeModelPages(void);

/* Dialog tables and their text buffers (dialogs.cpp), and their elements by
   name: the positions in each table, whose rows are in this order. */
extern DIALOG dlg_gp[];
extern DIALOG dlg_vtx_edit[];
extern DIALOG dlg_xyz[];
extern DIALOG dlg_arc_gen[];
extern DIALOG dlg_psx_tex_props[];
extern DIALOG dlg_framebuffers[];
extern DIALOG dlg_console[];
enum {   // dlg_gp: the general X, Y, Z dialog of the transforms
   GP_HEADING = 1, GP_X = 5, GP_Y, GP_Z, GP_OK, GP_CANCEL, GP_APPLY, GP_END
};
enum {   // dlg_vtx_edit: the vertex dialog
   VTX_XLABEL = 2, VTX_YLABEL, VTX_ZLABEL, VTX_RLABEL, VTX_GLABEL, VTX_BLABEL,
   VTX_X, VTX_Y, VTX_Z, VTX_R, VTX_G, VTX_B, VTX_OK, VTX_CANCEL, VTX_APPLY, VTX_END
};
enum {   // dlg_xyz: the mirror axis
   XYZ_X = 2, XYZ_Y, XYZ_Z, XYZ_CANCEL, XYZ_END
};
enum {   // dlg_arc_gen: the arc of vertices
   ARC_RADIUS = 6, ARC_START, ARC_END, ARC_STEPS, ARC_OK, ARC_CANCEL, ARC_ENDMARK
};
enum {   // dlg_psx_tex_props: a texture page's placement
   TEX_VRAMX = 3, TEX_VRAMY = 5, TEX_CLUTNOTE, TEX_4BIT = 8, TEX_8BIT, TEX_15BIT, TEX_CLUTX = 13, TEX_CLUTY,
   TEX_ABR0 = 16,        // the four rates, 16 .. 19
   TEX_OK = 20, TEX_SAVETIM, TEX_CANCEL, TEX_PAGENOTE, TEX_END = 26
};
enum {   // dlg_framebuffers: the frame buffers of the VRAM map
   FB_FIRST = 7,         // buffer 1's x, y, width and height, 7 .. 10
   FB_SECOND = 12,       // buffer 2's, 12 .. 15
   FB_OK = 16, FB_CANCEL, FB_END = 19
};
enum {   // dlg_console: the console view's settings
   CON_W256 = 3,         // the five widths 256, 320, 368, 512, 640: 3 .. 7
   CON_H240 = 9, CON_H480,
   CON_LIGHTR = 12, CON_LIGHTG, CON_LIGHTB,
   CON_AMBR = 16, CON_AMBG, CON_AMBB,
   CON_NEAR = 20,
   CON_DITHER = 22,
   CON_OK, CON_CANCEL, CON_END = 26
};
#define NUMCONWIDTHS 5

/* Each buffer holds what the library's edit field may put there: its 9
   characters (d1) of up to 4 bytes each in UTF-8, and the end. Values are formatted into the
   first NUMBERTEXT or ARCTEXT bytes, so a long one goes into exponent form
   as soon as it did in smaller buffers. */
#define FIELDBYTES 40
#define NUMBERTEXT 20
#define ARCTEXT 12
extern char string1[FIELDBYTES], string2[FIELDBYTES], string3[FIELDBYTES];
extern char string4[FIELDBYTES], string5[FIELDBYTES], string6[FIELDBYTES];
extern char arcstr1[FIELDBYTES], arcstr2[FIELDBYTES], arcstr3[FIELDBYTES], arcstr4[FIELDBYTES];
extern char str_vramx[FIELDBYTES], str_vramy[FIELDBYTES], str_clutx[FIELDBYTES], str_cluty[FIELDBYTES];   // the texture dialog's (texprops.cpp)
extern char str_pagenote[64], str_clutnote[32];   // its notes: the placement's console page, the CLUT's rows
extern char str_frame[8][FIELDBYTES];             // the frame buffer dialog's (vrammap.cpp)
extern char str_conlight[3][FIELDBYTES], str_conambient[3][FIELDBYTES];   // the console dialog's (console.cpp)
extern char str_connear[FIELDBYTES];
void InitDialogColours(void);   // start-up colours of the vertex dialog labels
// v by fmt into a dialog buffer, always inside it; too long a value loses
// decimals first, then goes in exponent form so it reads back about the same.
void SetField(char *buf, int size, const char *fmt, float v);
// What a closed dialog means to its caller: Return in an edit field, on a
// radio button or on a check box closes it as its first exit button (its
// "OK"); anything else as the library says.
int DialogResult(DIALOG *dialog, int closedby);
// A radio button or check box of dialog: set or cleared, and whether it is set.
void DialogChoose(DIALOG *dialog, int elem, int on);
int DialogChosen(const DIALOG *dialog, int elem);

#endif
