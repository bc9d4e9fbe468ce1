// The editor shell: screen bitmaps, buttons and zones, status line, dialogs and file commands.
#ifndef VYK_SHELL_H
#define VYK_SHELL_H

#include <limits.h>
#include <allegro.h>

// Bitmaps created once at start-up and never freed.
extern BITMAP *buffer;       // 800 x 600, off-screen composition
extern BITMAP *bmpRGB;       // 128 x 200, colour panel
extern BITMAP *bmp3D;        // 200 x 200, perspective view
extern BITMAP *bmpStatus;    // 600 x 16, counts line and status line
extern DATAFILE *datafile;   // "vyk.dat": 0..44 button faces, 45 font, 47 cursor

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
extern int numbuttons;       // 67 once InitButtons has run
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
   Keys keys;                // Space, Backspace, F, F4, Esc and Ctrl+Z, Ctrl+Y act once per press
};
void InitLoopState(LoopState *ls);
int RunKeys(LoopState *ls, int mask);       // keyboard stage; returns the new mask
int RunLeftZone(LoopState *ls, int mask);   // left-button zone stage
int RunHeld(int mask);                      // held-button stage
int RunClick(LoopState *ls, int mask);      // click stage
int RunRightZone(LoopState *ls, int mask);  // right-button zone stage
void Redraw(int mask);                      // perspective, then window 2, then window 1
void DrawChosenButtons(void);               // view, zoom and toggle buttons as they stand
void FitZooms(void);                        // both edit windows zoomed to show the whole model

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
void LoadListCmd(char *path);
// What "Load List" does once a list is chosen (also for a list named on the
// command line): clears the pages, loads the list, redraws the strip.
void LoadListFile(char *path);
void SaveListCmd(char *path);
void LoadTextureCmd(char *path);
// "Save .TIM" in the texture properties dialog: page saved as a TIM with the placement of place.
void SaveTimCmd(char *path, int page, const struct TexturePage *place);
// The texture properties dialog for page, until it is closed; "Save .TIM" chooses the file in path.
void TexPropsFlow(char *path, int page);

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

/* Texture pages in undo steps (pagesteps.cpp). A load or "New" copies the
   pages first (CopyPages: all of them, or those an import filled), frees
   those an import filled for the model it replaces, and hands the pages
   that then differ from the copy to its undo step (PageChanges, which
   takes the copy); a load that left the model as it was puts them back
   instead (PutPagesBack). FreeModelPages is what "New" does of this. */
struct PageSet;
struct UndoExtra;
PageSet *CopyPages(int importedonly);
void FreeImportedPages(void);
UndoExtra PageChanges(PageSet *before);
void PutPagesBack(PageSet *before);
UndoExtra FreeModelPages(void);

// Dialog tables and their text buffers.
extern DIALOG dlg_gp[];
extern DIALOG dlg_vtx_edit[];
extern DIALOG dlg_xyz[];
extern DIALOG dlg_arc_gen[];
extern DIALOG dlg_psx_tex_props[];
/* Each buffer holds what the library's edit field may put there: its 9
   characters (d1) of up to 4 bytes each in UTF-8, and the end (textures.h
   sizes the texture dialog's the same). Values are formatted into the
   first NUMBERTEXT or ARCTEXT bytes, so a long one goes into exponent form
   as soon as it did in smaller buffers. */
#define FIELDBYTES 40
#define NUMBERTEXT 20
#define ARCTEXT 12
extern char string1[FIELDBYTES], string2[FIELDBYTES], string3[FIELDBYTES];
extern char string4[FIELDBYTES], string5[FIELDBYTES], string6[FIELDBYTES];
extern char arcstr1[FIELDBYTES], arcstr2[FIELDBYTES], arcstr3[FIELDBYTES], arcstr4[FIELDBYTES];
void InitDialogColours(void);   // start-up colours of the vertex dialog labels
// v by fmt into a dialog buffer, always inside it; too long a value loses
// decimals first, then goes in exponent form so it reads back about the same.
void SetField(char *buf, int size, const char *fmt, float v);
// What a closed dialog means to its caller: Return in an edit field closes
// it as its first exit button (its "OK"); anything else as the library says.
int DialogResult(DIALOG *dialog, int closedby);

#endif
