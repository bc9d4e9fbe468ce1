// The file commands: load and save a model, load and save a texture list, load a texture.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include "shell.h"
#include "desk.h"
#include "ui.h"
#include "../formats/assimp.h"
#include "../io/fileio.h"
#include "../formats/formats.h"
#include "../model/model.h"
#include "../render/render.h"
#include "../textures/textures.h"

// Every command edits the main loop's one path buffer, so each selector opens
// at the file last chosen; the selector must know the buffer's real size.
#define PATHSIZE ((int)sizeof(LoopState::path))
// The library's file selector works on a path in a buffer of its own of
// this size, whatever the size of the one it is given, and cuts what does
// not fit.
#define SELECTORPATH 1024

char listfile[PATH_MAX] = "";

/* DrawThumb: page scaled into its 24 x 24 place in the thumbnail strip.
   Whatever changes a page's picture shows it here, so its VRAM words and
   the console view's VRAM are made again from the pages too. */
void DrawThumb(int page)
{
   PagesChanged();
   PageChanged(page);
   if (page >= 0 && page < NUMTEXPAGES && tim[page] && tim_map)
      stretch_blit(tim[page], tim_map, 0, 0, tim[page]->w, tim[page]->h, 24 * page, 0, 24, 24);
}

// The whole strip, after a load that may have filled any page (a list, a model with textures).
void DrawThumbs(void)
{
   for (int i = 0; i < NUMTEXPAGES; i++)
      DrawThumb(i);
}

void ProposeFile(char *path, const char *own)
{
   if (own && own[0] && (int)strlen(own) < PATHSIZE) {
      strcpy(path, own);
      return;
   }
   // Another command's file is no name for this save: only its folder is.
   char *slash = strrchr(path, '/');
   if (slash)
      slash[1] = '\0';
   else
      strcpy(path, "./");
}

/* MayReplace: the one place a save asks before it writes over a file. The
   same file under another name (a relative path, a link) is still own; a
   read-only file is asked about, own or not. */
int MayReplace(const char *path, const char *own)
{
   struct stat st, ost;
   if (stat(path, &st) != 0 || !S_ISREG(st.st_mode))
      return 1;
   int readonly = ReadOnlyTarget(path);
   if (!readonly && own && own[0] && stat(own, &ost) == 0 && st.st_dev == ost.st_dev && st.st_ino == ost.st_ino)
      return 1;
   char name[64], line[80];
   MessageName(name, sizeof(name), path, 48);
   snprintf(line, sizeof(line), readonly ? "%s is read-only." : "Replace %s?", name);
   fprintf(stderr, "Asking before replacing %s%s\n", path, readonly ? ", read-only" : "");
   int r = AskSafe(line, readonly ? "Replace it anyway?" : "A file of that name is there already.", "", "&Cancel",
                   "&Replace", 'c', 'r');
   fprintf(stderr, "Replace %s: %s\n", path, r == 2 ? "yes" : "no");
   return r == 2;
}

// The status line of a save that failed: why, when the safe writer knows it.
static void SaveFailed(const char *path, const char *fallback)
{
   char name[48], line[96];
   if (safeerrno != 0) {
      MessageName(name, sizeof(name), path, 36);
      WriteFailText(line, sizeof(line), name);
   } else {
      snprintf(line, sizeof(line), "%s", fallback);
   }
   fprintf(stderr, "Save failed: %s\n", line);
   Status(line);
}

int PathFits(const char *path)
{
   // The selector cuts what does not fit its own buffer, so a path that
   // fills it may be the front of a longer one: another file's name.
   int room = PATHSIZE < SELECTORPATH ? PATHSIZE : SELECTORPATH;
   if ((int)strlen(path) < room - 1)
      return 1;
   fprintf(stderr, "File name of %d characters too long: %s\n", (int)strlen(path), path);
   Status("File name too long!");
   return 0;
}

// What a save onto a file that other names share says: they keep the old file.
static const char *const linkednote = " - its other links keep the old file.";

static char importshown[80];   // what the status line shows of the load going on

// The keys pressed while a load goes on are spent by it.
int WatchImport(const char *stage, int permille, double seconds)
{
   int esc = key[KEY_ESC] != 0;
   while (keypressed())
      esc |= (readkey() >> 8) == KEY_ESC;
   if (esc)
      return 1;
   if (seconds < 0.5)
      return 0;
   char line[sizeof(importshown)];
   if (permille >= 0)
      snprintf(line, sizeof(line), "%s... %d%% - Esc stops it", stage, permille / 10);
   else
      snprintf(line, sizeof(line), "%s... %d s - Esc stops it", stage, (int)seconds);
   if (strcmp(line, importshown) != 0) {
      strcpy(importshown, line);
      Status(line);
      ShowScreen();
   }
   return 0;
}

// AskSimplify: whether to take a model the load simplified to fit the console, in its numbers.
static int AskSimplify(void)
{
   const ImportStats *s = &importstats;
   char l1[80], l2[80], l3[80];
   if (s->polys - s->joined > MAXPOLYS) {
      snprintf(l1, sizeof(l1), "The model has %ld polygons;", s->polys);
      snprintf(l2, sizeof(l2), "the console model holds %d:", MAXPOLYS);
      snprintf(l3, sizeof(l3), "simplify it to %ld?", s->simplepolys);
   } else {
      snprintf(l1, sizeof(l1), "The model has %ld vertices;", s->verts);
      snprintf(l2, sizeof(l2), "the console model holds %d:", MAXVERTS);
      snprintf(l3, sizeof(l3), "simplify it to %ld?", s->simpleverts);
   }
   return ui.alert(l1, l2, l3, "&OK", "&Cancel", 'o', 'c') == 1;
}

/* LoadModelFile: loads path and says how it went. The pages an import
   filled for the model it replaces are free again first, so its own
   textures find room; they come back with the old model at undo. A failed
   load leaves a sound model (empty or as it was), so its alert goes on by
   default, and "Quit" asks the quit question first (exit status 1); a load
   the user stopped or declined has left the model as it was. Returns the
   reader's result. */
int LoadModelFile(char *path)
{
   int hadmodel = mymodel.numverts > 0 || mymodel.numpolys > 0;
   PageSet *pages = CopyPages(0);
   FreeImportedPages();
   // An import fills pages, a failed one too.
   PagesChanged();
   importshown[0] = '\0';
   importstats.walked = 0;
   importwatch = WatchImport;
   importask = AskSimplify;
   int r = LoadModel(path);
   importwatch = NULL;
   importask = NULL;
   // A refused file that never reached the model (no such file, no such
   // format, a load stopped) leaves everything as it was; anything else is a step.
   int touched = r == 0 || UndoPending();
   char line[sizeof(loadwhy) + sizeof(loadnote)];
   if (r == 0) {
      // The counts are on the counts line too; what the simplifier did needs the room.
      if (importstats.walked && importstats.simplified)
         snprintf(line, sizeof(line), "Simplified %ld to %d polygons (error %.2g%%)%s", importstats.polys,
                  mymodel.numpolys, 100.0 * importstats.error, loadnote);
      else
         snprintf(line, sizeof(line), "Model loaded OK - %d vertices and %d polygons%s", mymodel.numverts,
                  mymodel.numpolys, loadnote);
      Status(line);
      SetModelName(path);
      // The views fit the model, not the model the views: a save gives the file's coordinates back.
      ResetCamera();
      FitZooms();
      DrawThumbs();
      if (loadwarn[0])
         Status(loadwarn);
   } else if (touched) {
      // What the reader left is no file's model.
      SetModelName(NULL);
   }
   // The load is one step. A failed load, which empties or partly fills the
   // model, is one too, and leaves changes that no file holds.
   if (touched) {
      UndoCommitWith("Load", PageChanges(pages));
   } else {
      PutPagesBack(pages);
   }
   if (r == 10) {
      // Nothing changed: no step to undo, nothing to fear. The Esc that
      // stopped it must not go on to ask to quit.
      snprintf(line, sizeof(line), "%s%s", LoadResultText(r), loadnote);
      Status(line);
      clear_keybuf();
      ModalEnded();
      return r;
   }
   if (r == 0) {
      UndoSaved();
   } else {
      // Every code has words of its own: the alert sends the user to them.
      const char *msg = LoadFailText(r);
      snprintf(line, sizeof(line), "%s%s", msg ? msg : "Cannot load 3D model!", loadnote);
      Status(line);
      const char *after = !touched ? "The model is as it was."
                          : hadmodel ? "Ctrl+Z brings the model before it back."
                                     : "The editor goes on with an empty model.";
      if (AskSafe("Error loading 3D Model file!", "See Status Bar for details.", after, "&Resume", "&Quit", 'r',
                  'q') == 2 &&
          AskQuit())
         exit(1);
   }
   fprintf(stderr, "Verts %d  Polys %d\n", mymodel.numverts, mymodel.numpolys);
   return r;
}

/* LoadModelCmd: "Load", after asking first when the model has unsaved
   changes; the selection is cleared whatever happens. */
void LoadModelCmd(char *path)
{
   DrawButton(BTN_LOAD, -1);
   if ((!ModelModified() || ui.alert("The model has unsaved changes.", "Load another one anyway?", "", "&OK",
                                     "&Cancel", 'o', 'c') == 1) &&
       ui.file_select("Load a 3D Model", path, ModelLoadFilter(), PATHSIZE) && PathFits(path))
      LoadModelFile(path);
   numselected = 0;
   polyselected = -1;
   RefreshViews();
   // No polygon is picked now: the panel must not go on showing one.
   DrawPolyProps();
   DrawButton(BTN_LOAD, 0);
}

/* AskNormals: the normals question of a save, for asknormals. */
int AskNormals(void)
{
   int button = ui.alert("This model contains shaded polygons.", "Do you want to calculate and save polygon",
                         "normals for this model?", "Yes please", "No thanks", 'o', 'c');
   fprintf(stderr, "Button no. for normal alert: %d\n", button);
   return button == 1;
}

/* SavePagesBeside: after a model is saved as .TMD, the pages its import
   filled offered as TIMs beside it with the list naming them (the console
   needs them, and the TMD's words point at them); each file of those that
   is there already, and is not the page's own, is asked about first.
   Returns 1 when they were saved. */
static int SavePagesBeside(const char *path)
{
   static char tims[NUMTEXPAGES][PATH_MAX];
   char list[PATH_MAX];
   if (strcasecmp(FileExtension(path), ".TMD") != 0)
      return 0;
   int n = ImportedPageFiles(path, tims, list, sizeof(list));
   if (n == 0)
      return 0;
   char first[40], name[40], l1[80], l2[100];
   int i = 0;
   while (!tims[i][0])
      i++;
   MessageName(first, sizeof(first), tims[i], 28);
   MessageName(name, sizeof(name), list, 28);
   snprintf(l1, sizeof(l1), "Save the %d texture page%s of its import as TIMs", n, n > 1 ? "s" : "");
   snprintf(l2, sizeof(l2), "(%s%s) and the list %s?", first, n > 1 ? " ..." : "", name);
   fprintf(stderr, "Asking to save %d texture page%s beside %s\n", n, n > 1 ? "s" : "", path);
   int answer = AskSafe(l1, l2, "", "&Cancel", "&Save", 'c', 's');
   fprintf(stderr, "Texture pages beside the model: %s\n", answer == 2 ? "yes" : "no");
   if (answer != 2)
      return 0;
   for (int k = 0; k < NUMTEXPAGES; k++)
      if (tims[k][0] && !MayReplace(tims[k], psxtex[k].name))
         return 0;
   if (!MayReplace(list, listfile))
      return 0;
   safeerrno = 0;
   if (SaveImportedPages(path) != 0) {
      SaveFailed(list, "Texture pages NOT saved!");
      return -1;
   }
   snprintf(listfile, sizeof(listfile), "%s", list);
   DrawThumbs();
   return 1;
}

/* SaveModelCmd: "Save", offering the model's own file (an untitled model:
   the folder). Either answer to the failure alert just goes on; the
   selection stays. Only a save that succeeded clears the unsaved mark. */
void SaveModelCmd(char *path)
{
   DrawButton(BTN_SAVE, -1);
   ProposeFile(path, modelfile);
   if (!ui.file_select("Save a 3D Model", path, ModelSaveFilter(), PATHSIZE)) {
      Status("Model file not saved.");
   } else if (!PathFits(path)) {
      // Said so on the status line.
   } else if (!MayReplace(path, modelfile)) {
      Status("Model file not saved.");
   } else {
      safeerrno = 0;
      int linked = LinkedTarget(path);
      int r = SaveModel(path);
      // Coordinates a format cannot hold can be scaled to fit, when the user
      // asks: a step of its own, which undo takes back.
      char scale[sizeof(mystring)];
      snprintf(scale, sizeof(scale), "Scale it by %.3g to fit, and save?", savefit);
      if (r == 9 && savefit > 0.0f &&
          ui.alert("The model reaches further than the file can hold.", scale, "(Undo scales it back.)", "&Scale",
                   "&Cancel", 's', 'c') == 1) {
         ScaleModel(savefit);
         UndoCommit("Scale to fit");
         r = SaveModel(path);
      }
      // Normals the save computed belong to the state it saved, not to a step.
      UndoKeep();
      if (r == 0) {
         // The file saved to is the model's own from now on; no step.
         SetModelName(path);
         UndoKeep();
         UndoSaved();
         snprintf(mystring, sizeof(mystring), "Model file saved OK%s", linked ? linkednote : ".");
         Status(savenote[0] ? savenote : mystring);
         if (SavePagesBeside(path) > 0)
            Status("Model file saved OK, its texture pages as TIMs beside it with their list.");
      } else if (r == 9) {
         // A value the format cannot hold: another destination would not help, the note says what to mend.
         Status(savenote[0] ? savenote : "Model file NOT saved!");
      } else {
         // Space answers "OK"; "Alright" has no key of its own.
         ui.alert("Error writing 3D Model file!", "Try saving to another destination.", "", "OK", "Alright", ' ', 0);
         SaveFailed(path, r == 1 ? "Model file NOT saved - unrecognised file extension!" : "Model file NOT saved!");
      }
   }
   RefreshViews();
   DrawButton(BTN_SAVE, 0);
}

/* LoadListFile: what "Load List" does once a list is chosen (also for a list
   named on the command line): one undo step with the pages, which a list
   that cannot be read leaves as they were. */
void LoadListFile(char *path)
{
   // The list empties the pages itself once it is open: one that cannot be read touches none.
   PageSet *before = CopyPages(0);
   PagesChanged();
   if (LoadTextureList(path) != 0) {
      PutPagesBack(before);
      Status("Error reading texture list file!");
      return;
   }
   // The pages and the polygons put back onto them are one step.
   UndoCommitWith("Load List", PageChanges(before));
   snprintf(listfile, sizeof(listfile), "%s", path);
   DrawThumbs();
   currtex = 0;
   // A name the list could not load is not "loaded OK".
   if (listmissed > 0) {
      snprintf(mystring, sizeof(mystring), "Textures loaded - %d of them could not be read!", listmissed);
      Status(mystring);
   } else {
      Status("Textures loaded OK.");
   }
}

/* LoadListCmd: "Load List". */
void LoadListCmd(char *path)
{
   DrawButton(BTN_LOADLIST, -1);
   Status("Load list of textures.");
   if (ui.file_select("Load a texture list", path, "LST", PATHSIZE) && PathFits(path))
      LoadListFile(path);
   RefreshViews();
   DrawButton(BTN_LOADLIST, 0);
}

/* SaveListCmd: "Save List". */
void SaveListCmd(char *path)
{
   DrawButton(BTN_SAVELIST, -1);
   Status("Save list of textures.");
   ProposeFile(path, listfile);
   if (ui.file_select("Save a texture list", path, "LST", PATHSIZE) && PathFits(path) && MayReplace(path, listfile)) {
      safeerrno = 0;
      int linked = LinkedTarget(path);
      if (SaveTextureList(path) != 0) {
         SaveFailed(path, "Error writing texture list file!");
      } else {
         snprintf(listfile, sizeof(listfile), "%s", path);
         snprintf(mystring, sizeof(mystring), "Texture list saved OK%s", linked ? linkednote : ".");
         Status(mystring);
      }
   }
   RefreshViews();
   DrawButton(BTN_SAVELIST, 0);
}

/* SaveTimCmd: the file chosen with the selector (the dialog stays on the
   screen behind it), then page written as a TIM with the placement of place. */
void SaveTimCmd(char *path, int page, const TexturePage *place)
{
   Status("Save the texture page as a TIM.");
   // A page loaded from a TIM has that file as its own.
   const char *own = page >= 0 && page < NUMTEXPAGES && strcasecmp(FileExtension(psxtex[page].name), ".TIM") == 0
                        ? psxtex[page].name
                        : NULL;
   ProposeFile(path, own);
   if (ui.file_select("Save the texture page as a TIM", path, "TIM", PATHSIZE) && PathFits(path) &&
       MayReplace(path, own)) {
      safeerrno = 0;
      int linked = LinkedTarget(path);
      if (SaveTIM(path, page, place) != 0) {
         SaveFailed(path, "Error writing TIM file!");
      } else {
         snprintf(mystring, sizeof(mystring), "Texture page saved as TIM OK%s", linked ? linkednote : ".");
         Status(mystring);
      }
   }
}

/* LoadTextureCmd: "Load Texture", into the current page. */
void LoadTextureCmd(char *path)
{
   DrawButton(BTN_LOADTEX, -1);
   Status("Load a texture to current texture page.");
   if (ui.file_select("Load a texture file", path, "TIM;BMP;PCX;PNG;JPG;JPEG;TGA", PATHSIZE) && PathFits(path)) {
      PageSet *before = CopyPagesOf(currtex);
      // A load that fails half way has changed the page too.
      PagesChanged();
      // Its polygons keep what they address; those whose words the new image gives go onto it, in one step.
      KeepWordsOn(currtex);
      int r = LoadTexture(path, currtex);
      if (r != 0)
         PutPagesBack(before);
      BindAllWords();
      if (r == 0)
         UndoCommitWith("Load Texture", PageChanges(before));
      if (r != 0) {         if (texwhy[0]) {
            char line[sizeof(texwhy) + 32];
            snprintf(line, sizeof(line), "Error reading texture: %s", texwhy);
            Status(line);
         } else {
            Status("Error reading texture!");
         }
      } else {
         if (currtex >= 0 && currtex < NUMTEXPAGES)
            DrawThumb(currtex);
         Status("Texture loaded OK.");
      }
   }
   RefreshViews();
   DrawButton(BTN_LOADTEX, 0);
}
