// Undo and redo through the main loop: every command that changes the model, drags, the ring, loads and saves, the unsaved mark.
#include "edittest.h"
#include <string>
#include "textures/textures.h"

namespace {

// Ends in a slash, so a file name can be added straight behind it, as the failed load does with
// "noend.3DO".
static const std::string broken = std::string(VYK_SOURCE_DIR) + "/tests/data/3do/broken/";

// Where a and b differ in their counts or in a slot in use; "" when nowhere.
static std::string Differs(const Model &a, const Model &b)
{
   // The counts go first because the loops below use those of a to index both models. Slots past
   // the counts are not compared, so what a delete leaves there is no difference.
   if (a.numverts != b.numverts || a.numpolys != b.numpolys || a.numnorms != b.numnorms)
      return "counts " + std::to_string(a.numverts) + "/" + std::to_string(a.numpolys) + "/" +
             std::to_string(a.numnorms) + " against " + std::to_string(b.numverts) + "/" +
             std::to_string(b.numpolys) + "/" + std::to_string(b.numnorms);
   // A comparison of bytes, with no tolerance: an undo has to give back the exact value, and even
   // 0.0f against -0.0f counts as a difference.
   for (int i = 0; i < a.numverts; i++)
      if (memcmp(&a.vert[i], &b.vert[i], sizeof(Vertex)) != 0)
         return "vertex " + std::to_string(i);
   for (int i = 0; i < a.numnorms; i++)
      if (memcmp(&a.norm[i], &b.norm[i], sizeof(Normal)) != 0)
         return "normal " + std::to_string(i);
   // Polygons are compared by named field, so a field added to Poly has to be added here too, or a
   // change lost by undo goes unnoticed.
   for (int i = 0; i < a.numpolys; i++) {
      const Poly &p = a.poly[i], &q = b.poly[i];
// For an array such as colour or texvert, sizeof takes in the whole array, so corners past
// numverts must match as well.
#define SAME(f) (memcmp(&p.f, &q.f, sizeof p.f) == 0)
      if (!(SAME(numverts) && SAME(vidx) && SAME(nidx) && SAME(colour) && SAME(vcolour) && SAME(shade) &&
            SAME(gouraud) && SAME(filling) && SAME(texture) && SAME(texvert) && SAME(semitrans) && SAME(unlit) &&
            SAME(twosided) && SAME(object) && SAME(texwords) && SAME(cba) && SAME(tsb)))
         return "polygon " + std::to_string(i);
#undef SAME
   }
   return "";
}

static Model before, after;   // the model either side of a command

// Typed into the dialogs the commands open.
static void TypeThree(DIALOG *)
{
   // The same three texts serve Scale, Xlate and Rotate. None is 0 or 1, the numbers that leave a
   // coordinate alone when added or multiplied.
   snprintf(string1, sizeof string1, "2");
   snprintf(string2, sizeof string2, "90");
   snprintf(string3, sizeof string3, "-1.5");
}
static void TypeVertex(DIALOG *)
{
   // Only two fields are typed over; the rest keep what the dialog opened with. Vertex 3 of the
   // fixture, made from 2, 3, 1, 1, 0, 0, holds neither 7 nor 0.125, so the edit is a real change.
   snprintf(string1, sizeof string1, "7");
   snprintf(string4, sizeof string4, "0.125");
}
static void TypeArc(DIALOG *)
{
   snprintf(arcstr1, sizeof arcstr1, "2");
   snprintf(arcstr2, sizeof arcstr2, "0");
   snprintf(arcstr3, sizeof arcstr3, "90");
   snprintf(arcstr4, sizeof arcstr4, "2");
}

// Every alert's three lines, on top of the script's answers.
static std::vector<std::string> alertlines;
// The alert function that was installed before RecordAlert took its place; RecordAlert passes each
// call on to it for the answer.
static int (*scriptedalert)(const char *, const char *, const char *, const char *, const char *, int, int);
static int RecordAlert(const char *s1, const char *s2, const char *s3, const char *b1, const char *b2, int c1, int c2)
{
   // Bars part the texts and the two shortcut keys close the line, so an empty third line shows as
   // "||" and the keys 'o' and 'c' as "oc". None of the five texts may be null.
   alertlines.push_back(std::string(s1) + "|" + s2 + "|" + s3 + "|" + b1 + "|" + b2 + "|" + (char)c1 + (char)c2);
   return scriptedalert(s1, s2, s3, b1, b2, c1, c2);
}

// Writes text to a temporary file and returns its path, ready for the script's list of files.
// Binary mode keeps each "\n" a single byte on all platforms, and a file left from an earlier run
// is overwritten.
static std::string File(const char *name, const std::string &text)
{
   std::string p = TestTempPath(name);
   FILE *f = fopen(p.c_str(), "wb");
   fputs(text.c_str(), f);
   fclose(f);
   return p;
}

struct UndoRedo : EditTest {
   LoopState ls;
   void SetUp() override {
      // The base class goes first: the alert function saved further down is the one in place after
      // its set-up.
      EditTest::SetUp();
      InitLoopState(&ls);
      // Allegro declares key as volatile, which memset does not accept, hence the cast.
      memset((void *)key, 0, KEY_MAX);
      key_shifts = 0;
      currtex = 0;
      // Saved before the replacement on the next line; the other way round RecordAlert would call
      // itself without end.
      scriptedalert = ui.alert;
      ui.alert = RecordAlert;
      alertlines.clear();
      Fixture();
      // Comes after Fixture, so that the finished fixture is the state with no steps and nothing
      // unsaved that the tests start from.
      UndoClear();
   }
   void TearDown() override {
      // The keys, shifts and texture are globals that outlive the test; a key left down would
      // reach the next one.
      memset((void *)key, 0, KEY_MAX);
      key_shifts = 0;
      currtex = 0;
      EditTest::TearDown();
   }

   // Five vertices (4 in no polygon), a triangle and a quad unlike each other in every property.
   static void Fixture() {
      // Clears unused slots as well as the counts, so each call builds the same model and the
      // vertices below get the numbers 0 to 4. The table tests call this again for each case.
      memset(&mymodel, 0, sizeof mymodel);
      AddV(0, 0, 0, 0.1f, 0.2f, 0.3f);
      AddV(2, 0, 0);
      AddV(0, 3, 0);
      AddV(2, 3, 1, 1.0f, 0.0f, 0.0f);
      AddV(5, 5, 5);
      // AddP gives the number of the new polygon. This is polygon 0; the quad below is polygon 1
      // and lists its corners as 0, 1, 3, 2 to go round the outline instead of crossing it.
      Poly &t = mymodel.poly[AddP({0, 1, 2})];
      // The properties differ between the two polygons so that the commands copying one polygon's
      // value to all have something to change.
      t.shade = 1;
      t.texture = 3;
      t.colour[0] = 0.25f;
      t.texvert[0][0] = 10.0f;
      t.texvert[0][1] = 20.0f;
      Poly &q = mymodel.poly[AddP({0, 1, 3, 2})];
      q.gouraud = 1;
      q.filling = 2;
      q.texture = 7;
      numselected = 0;
      // -1 stands for no polygon, since 0 is a valid number.
      polyselected = -1;
   }

   // One pass with key k down and the shifts given, then one with it up.
   int Press(int k, int shifts = 0) {
      // The pass with the key up matters as much as the first: the loop acts once per press, so
      // without it a second Press of the same key would count as still held. The result is the
      // redraw mask of the first pass, which the tests expect to be 7 after an undo or redo and 0
      // when there was none to do.
      key_shifts = shifts;
      key[k] = 1;
      int mask = RunKeys(&ls, 0);
      key[k] = 0;
      RunKeys(&ls, 0);
      key_shifts = 0;
      return mask;
   }
   int CtrlZ() { return Press(KEY_Z, KB_CTRL_FLAG); }
   int CtrlY() { return Press(KEY_Y, KB_CTRL_FLAG); }
   int CtrlShiftZ() { return Press(KEY_Z, KB_CTRL_FLAG | KB_SHIFT_FLAG); }
};

// A plain function pointer, so the lambdas in the tables cannot capture anything; the loop state
// and the script come in as arguments.
typedef void (*Command)(LoopState *ls, ScriptedUi *s);

// A left click on button b, as one pass of the main loop runs it.
static void Click(LoopState *ls, int b)
{
   // Two pixels inside the button's corner, taken from the button table, so the tests follow a
   // button that moves but not one that is renumbered.
   EditTest::At(mybutton[b].x + 2, mybutton[b].y + 2);
   // Marks the button as up on the pass before, which makes this a new press and not a held one.
   ls->leftbefore = 0;
   RunLeftZone(ls, 0);
   RunHeld(0);
   RunClick(ls, 0);
}

// A click on button b whose dialog is typed into and closed with element answer.
static void Dialog(LoopState *ls, ScriptedUi *s, int b, void (*type)(DIALOG *), int answer)
{
   // The typing and the answer have to be in place before the click, because the dialog opens and
   // closes inside it. A null type leaves the fields as the dialog opened them; the tests cancel
   // with the answer -1.
   s->ondialog = type;
   s->dialogs = {answer};
   Click(ls, b);
}

// One press of the left or right button held over passes at these pointer places.
static void Drag(LoopState *ls, int right, std::initializer_list<std::pair<int, int>> at)
{
   // Pass 0 sees the button as just pressed and the later ones see it as held, which is what makes
   // the whole list one drag.
   int pass = 0;
   for (auto p : at) {
      EditTest::At(p.first, p.second);
      if (right) {
         ls->rightbefore = pass > 0;
         RunRightZone(ls, 0);
      } else {
         ls->leftbefore = pass > 0;
         RunLeftZone(ls, 0);
      }
      pass++;
   }
   // Stands for the release, so the next Drag or Click starts a new press.
   ls->leftbefore = ls->rightbefore = 0;
}

// Each command done, undone and redone. fresh: it leaves a model with nothing
// to save ("New", a load), so it is the undo that leaves unsaved changes.
TEST_F(UndoRedo, EveryCommandUndoesToTheModelBeforeAndRedoesToTheOneAfter)
{
   struct {
      const char *name;
      Command run;
      int fresh;
   } cases[] = {
      {"Add Vx", [](LoopState *ls, ScriptedUi *) {
          cursor[0] = 4.0f;
          key[KEY_INSERT] = 1;
          RunKeys(ls, 0);
          key[KEY_INSERT] = 0;
       }, 0},
      {"Add Vx", [](LoopState *ls, ScriptedUi *) { cursor[1] = -1.0f; Click(ls, 34); }, 0},
      {"Edit Vx", [](LoopState *ls, ScriptedUi *s) { Select({3}); Dialog(ls, s, 35, TypeVertex, 14); }, 0},
      {"Del Vx", [](LoopState *ls, ScriptedUi *) { Select({4}); Click(ls, 36); }, 0},
      {"Move Vx", [](LoopState *ls, ScriptedUi *) {
          Select({1});
          Drag(ls, 1, {{213, 193}, {233, 183}, {253, 163}});
       }, 0},
      {"Add Py", [](LoopState *ls, ScriptedUi *) { Select({0, 1, 4}); Click(ls, 37); }, 0},
      {"Rev Py", [](LoopState *ls, ScriptedUi *) { polyselected = 0; Select({0, 1, 2}); Click(ls, 38); }, 0},
      {"Del Py", [](LoopState *ls, ScriptedUi *) { polyselected = 0; Click(ls, 39); }, 0},
      {"Rev All", [](LoopState *ls, ScriptedUi *) { Click(ls, 56); }, 0},
      {"Shade", [](LoopState *ls, ScriptedUi *) { polyselected = 0; Click(ls, 48); }, 0},
      {"Gouraud", [](LoopState *ls, ScriptedUi *) { polyselected = 1; Click(ls, 49); }, 0},
      {"Filling", [](LoopState *ls, ScriptedUi *) { polyselected = 1; Click(ls, 50); }, 0},
      {"Shade to all", [](LoopState *ls, ScriptedUi *) { polyselected = 0; Click(ls, 58); }, 0},
      {"Gouraud to all", [](LoopState *ls, ScriptedUi *) { polyselected = 1; Click(ls, 59); }, 0},
      {"Filling to all", [](LoopState *ls, ScriptedUi *) { polyselected = 1; Click(ls, 60); }, 0},
      {"Semi-transparent", [](LoopState *ls, ScriptedUi *) { polyselected = 0; Click(ls, 61); }, 0},
      {"Unlit", [](LoopState *ls, ScriptedUi *) { polyselected = 1; Click(ls, 62); }, 0},
      {"Two-sided", [](LoopState *ls, ScriptedUi *) { polyselected = 1; Click(ls, 63); }, 0},
      {"Semi-transparent to all", [](LoopState *ls, ScriptedUi *) {
          mymodel.poly[1].semitrans = 1;
          polyselected = 1;
          Click(ls, 64);
       }, 0},
      {"Unlit to all", [](LoopState *ls, ScriptedUi *) {
          mymodel.poly[0].unlit = 1;
          polyselected = 0;
          Click(ls, 65);
       }, 0},
      {"Two-sided to all", [](LoopState *ls, ScriptedUi *) {
          mymodel.poly[0].twosided = 1;
          polyselected = 0;
          Click(ls, 66);
       }, 0},
      {"Swatch colour", [](LoopState *ls, ScriptedUi *) {
          polyselected = 1;
          editcol[0] = 0.875f;
          Drag(ls, 0, {{299, 530}, {315, 530}, {331, 530}});   // the polygon colour, corners 1 and 2
       }, 0},
      {"Texture page", [](LoopState *ls, ScriptedUi *) {
          edwin[2].view = 4;
          polyselected = 0;
          Drag(ls, 1, {{403 + 24 * 5 + 3, 330}, {403 + 24 * 6 + 3, 330}});
       }, 0},
      {"Texture vertex", [](LoopState *ls, ScriptedUi *) {
          edwin[2].view = 4;
          polyselected = 0;
          Drag(ls, 0, {{413, 23}, {420, 30}, {440, 60}});
       }, 0},
      {"Scale", [](LoopState *ls, ScriptedUi *s) { Select({1, 2}); Dialog(ls, s, 40, TypeThree, 8); }, 0},
      {"Xlate", [](LoopState *ls, ScriptedUi *s) { Select({1, 2}); Dialog(ls, s, 41, TypeThree, 8); }, 0},
      {"Rotate", [](LoopState *ls, ScriptedUi *s) { Select({1, 3}); Dialog(ls, s, 42, TypeThree, 8); }, 0},
      {"Mirror", [](LoopState *ls, ScriptedUi *s) { Select({1, 3}); Dialog(ls, s, 46, nullptr, 2); }, 0},
      {"Arc", [](LoopState *ls, ScriptedUi *s) { Dialog(ls, s, 47, TypeArc, 10); }, 0},
      {"New", [](LoopState *ls, ScriptedUi *s) { s->alerts = {1}; Click(ls, 30); }, 1},
      {"Load", [](LoopState *ls, ScriptedUi *s) {
          s->files = {File("undo_tri.3DO", "vert 0 0 0\nvert 1 0 0\nvert 0 2 0\npoly 3 1 2 3 none\nend\n")};
          Click(ls, 31);
       }, 1},
      // A large model keeps its coordinates: the views fit it.
      {"Load", [](LoopState *ls, ScriptedUi *s) {
          s->files = {File("undo_big.3DO", "vert 0 0 0\nvert 40 0 0\nvert 0 10 0\npoly 3 1 2 3 none\nend\n")};
          Click(ls, 31);
          EXPECT_FLOAT_EQ(mymodel.vert[1].x, 40.0f);
       }, 1},
   };
   int redokeys = 0;
   for (auto &c : cases) {
      SCOPED_TRACE(c.name);
      Fixture();
      UndoClear();
      script = ScriptedUi();
      edwin[2].view = 2;
      editcol[0] = editcol[1] = editcol[2] = 0.5f;
      before = mymodel;
      testing::internal::CaptureStderr();
      c.run(&ls, &script);
      testing::internal::GetCapturedStderr();
      ASSERT_NE(Differs(before, mymodel), "") << "the command changed nothing";
      EXPECT_EQ(UndoSteps(), 1);
      EXPECT_EQ(ModelModified() != 0, !c.fresh);
      after = mymodel;

      EXPECT_EQ(CtrlZ(), 7);
      EXPECT_EQ(Differs(before, mymodel), "");
      EXPECT_TRUE(StatusShows(("Undone: " + std::string(c.name) + ".").c_str()));
      EXPECT_EQ(ModelModified() != 0, c.fresh != 0);

      // Both redo keys in turn.
      EXPECT_EQ(redokeys++ % 2 ? CtrlShiftZ() : CtrlY(), 7);
      EXPECT_EQ(Differs(after, mymodel), "");
      EXPECT_TRUE(StatusShows(("Redone: " + std::string(c.name) + ".").c_str()));
      EXPECT_EQ(ModelModified() != 0, !c.fresh);
   }
}

// Commands refused, cancelled, or answered without a change are no step.
TEST_F(UndoRedo, ACommandThatChangesNothingIsNoStep)
{
   struct {
      // Only a label for the failure message; unlike the names in the table above it is not
      // compared with the status line.
      const char *what;
      Command run;
   } cases[] = {
      {"Add Py with two vertices", [](LoopState *ls, ScriptedUi *) { Select({0, 1}); Click(ls, 37); }},
      {"Del Vx of a polygon's vertex", [](LoopState *ls, ScriptedUi *) { Select({2}); Click(ls, 36); }},
      {"Edit Vx cancelled", [](LoopState *ls, ScriptedUi *s) { Select({3}); Dialog(ls, s, 35, TypeVertex, -1); }},
      {"Edit Vx answered OK as it opened", [](LoopState *ls, ScriptedUi *s) { Select({3}); Dialog(ls, s, 35, nullptr, 14); }},
      {"Scale cancelled", [](LoopState *ls, ScriptedUi *s) { Select({1}); Dialog(ls, s, 40, TypeThree, -1); }},
      {"Mirror cancelled", [](LoopState *ls, ScriptedUi *s) { Select({1}); Dialog(ls, s, 46, nullptr, -1); }},
      {"Arc cancelled", [](LoopState *ls, ScriptedUi *s) { Dialog(ls, s, 47, TypeArc, -1); }},
      {"a property with no polygon", [](LoopState *ls, ScriptedUi *) { Click(ls, 48); }},
      {"a swatch with no polygon", [](LoopState *ls, ScriptedUi *) { Drag(ls, 0, {{299, 530}}); }},
      {"a right drag with no vertex", [](LoopState *ls, ScriptedUi *) { Drag(ls, 1, {{213, 193}, {233, 183}}); }},
      {"Load cancelled", [](LoopState *ls, ScriptedUi *s) { s->files = {""}; Click(ls, 31); }},
      {"Save", [](LoopState *ls, ScriptedUi *s) { s->files = {TestTempPath("undo_nostep.3DO")}; Click(ls, 32); }},
   };
   for (auto &c : cases) {
      SCOPED_TRACE(c.what);
      Fixture();
      UndoClear();
      script = ScriptedUi();
      testing::internal::CaptureStderr();
      c.run(&ls, &script);
      testing::internal::GetCapturedStderr();
      // The history is what is judged here: no step, no unsaved mark, and an undo that finds
      // nothing. The model itself is not compared.
      EXPECT_EQ(UndoSteps(), 0);
      EXPECT_FALSE(ModelModified());
      EXPECT_EQ(CtrlZ(), 0);
      EXPECT_TRUE(StatusShows("Nothing to undo."));
   }
}

TEST_F(UndoRedo, OneDragIsOneStepAndTwoPressesAreTwo)
{
   Select({1});
   // Puts the cursor on vertex 1, which the fixture places at 2, 0, 0.
   cursor[0] = 2.0f;
   cursor[2] = 0.0f;
   // Window 1 is X-Z: the vertex trails the pointer by a pass.
   Drag(&ls, 1, {{223, 203}, {233, 193}, {243, 183}});
   // Ten pixels make one unit, with x 223 at 2 and y 203 at 0. The third pass applies the second
   // place, (233, 193), which gives 3 and 1; the last place would have given 4 and 2.
   EXPECT_VERT(1, 3.0f, 0.0f, 1.0f);
   EXPECT_EQ(UndoSteps(), 1);
   Drag(&ls, 1, {{253, 173}, {263, 163}});
   // Again one place behind: (253, 173) gives 5 and 3.
   EXPECT_VERT(1, 5.0f, 0.0f, 3.0f);
   EXPECT_EQ(UndoSteps(), 2);
   CtrlZ();
   EXPECT_VERT(1, 3.0f, 0.0f, 1.0f);
   CtrlZ();
   EXPECT_VERT(1, 2.0f, 0.0f, 0.0f);
   EXPECT_EQ(numselected, 1) << "the vertex stays selected";

   // An undo in the middle of a drag: what the drag does after it is a step of its own.
   cursor[0] = 2.0f;
   // Does what Drag does, but a pass at a time and without the release at the end, so that an undo
   // fits in while the button is still held. With y fixed at 203, z stays 0.
   auto pass = [this](int first, int x) {
      ls.rightbefore = !first;
      At(x, 203);
      RunRightZone(&ls, 0);
   };
   pass(1, 233);
   pass(0, 243);
   EXPECT_VERT(1, 3.0f, 0.0f, 0.0f);
   CtrlZ();
   EXPECT_TRUE(StatusShows("Undone: Move Vx."));
   EXPECT_VERT(1, 2.0f, 0.0f, 0.0f);
   pass(0, 253);
   // The pass applies the place before it, 243, which is 4.
   EXPECT_VERT(1, 4.0f, 0.0f, 0.0f);
   // The undo had emptied the history, so the one step is the rest of the drag; making it also
   // dropped the step that could have been redone.
   EXPECT_EQ(UndoSteps(), 1);
   EXPECT_EQ(RedoSteps(), 0);
   CtrlZ();
   // Back to where the undo had put the vertex, not to the 3 it had reached during the first part
   // of the drag.
   EXPECT_VERT(1, 2.0f, 0.0f, 0.0f);
}

/* What one press drags is one step only while nothing else comes between:
   the drag's own step, not the newest, is what its later changes join. */
TEST_F(UndoRedo, ADragJoinsOnlyItsOwnStep)
{
   auto pass = [this](int first, int x) {
      ls.rightbefore = !first;
      At(x, 203);
      RunRightZone(&ls, 0);
   };
   auto save = [this]() {
      script.files = {TestTempPath("undo_drag.3DO")};
      script.alerts = {2};   // no normals
      testing::internal::CaptureStderr();
      Click(&ls, 32);
      testing::internal::GetCapturedStderr();
      ASSERT_TRUE(StatusShows("Model file saved OK."));
   };

   // A change before the drag, saved; the drag changes the model, Ctrl+Z takes
   // it back to what was saved, and the drag goes on: a step of its own,
   // which the file does not hold.
   Press(KEY_INSERT);
   save();
   Select({1});
   cursor[0] = 2.0f;
   pass(1, 233);
   pass(0, 243);
   EXPECT_EQ(UndoSteps(), 2);
   CtrlZ();
   EXPECT_FALSE(ModelModified());
   pass(0, 253);
   EXPECT_VERT(1, 4.0f, 0.0f, 0.0f);
   EXPECT_EQ(UndoSteps(), 2);
   EXPECT_TRUE(ModelModified());
   CtrlZ();
   EXPECT_VERT(1, 2.0f, 0.0f, 0.0f);
   EXPECT_FALSE(ModelModified());

   // An Insert and its undo inside one drag: the drag's next change joins its
   // own step, and the Insert can no longer be redone over it.
   Fixture();
   UndoClear();
   Select({1});
   cursor[0] = 2.0f;
   pass(1, 233);
   pass(0, 243);
   Press(KEY_INSERT);
   ASSERT_EQ(mymodel.numverts, 6);
   CtrlZ();
   ASSERT_EQ(RedoSteps(), 1);
   pass(0, 253);
   EXPECT_EQ(mymodel.numverts, 5);
   EXPECT_EQ(UndoSteps(), 1);
   EXPECT_EQ(RedoSteps(), 0);
   EXPECT_EQ(CtrlY(), 0);
   EXPECT_TRUE(StatusShows("Nothing to redo."));
   CtrlZ();
   EXPECT_VERT(1, 2.0f, 0.0f, 0.0f);
   EXPECT_FALSE(ModelModified());
}

// A command that changes nothing, right after a save, leaves what can be
// undone and redone, and the unsaved mark, as the save left them.
TEST_F(UndoRedo, NothingChangedAfterASaveLeavesTheStepsAndTheMark)
{
   Press(KEY_INSERT);
   cursor[0] = 1.0f;
   Press(KEY_INSERT);
   CtrlZ();
   script.files = {TestTempPath("undo_same.3DO")};
   script.alerts = {2};
   testing::internal::CaptureStderr();
   Click(&ls, 32);
   testing::internal::GetCapturedStderr();
   ASSERT_FALSE(ModelModified());
   for (int i = 0; i < 2; i++) {
      SCOPED_TRACE(i);
      script.dialogs = {-1};
      Select({0, 1});
      Click(&ls, 37);   // "Add Py" with two vertices: refused
      Click(&ls, 40);   // "Scale", cancelled
      EXPECT_EQ(UndoSteps(), 1);
      EXPECT_EQ(RedoSteps(), 1);
      EXPECT_FALSE(ModelModified());
   }
   CtrlY();
   EXPECT_EQ(mymodel.numverts, 7);
   EXPECT_TRUE(ModelModified());
}

TEST_F(UndoRedo, TheRingHoldsTheLastStepsAndDropsTheOldest)
{
   // Six more than the ring holds, so the six oldest steps must be lost.
   const int made = UNDOSTEPS + 6;
   for (int i = 0; i < made; i++) {
      // Each new vertex carries its turn number in x, so the last vertex tells which step the
      // model stands at.
      cursor[0] = (float)i;
      Press(KEY_INSERT);
   }
   ASSERT_EQ(mymodel.numverts, 5 + made);
   EXPECT_EQ(UndoSteps(), UNDOSTEPS);
   for (int i = 0; i < UNDOSTEPS; i++)
      EXPECT_EQ(CtrlZ(), 7) << i;
   // The six vertices whose steps were dropped can no longer be undone: 5 + 6 = 11 stay, and the
   // last has x = 5.
   EXPECT_EQ(mymodel.numverts, 5 + made - UNDOSTEPS);
   EXPECT_EQ(mymodel.vert[mymodel.numverts - 1].x, (float)(made - UNDOSTEPS - 1));
   EXPECT_EQ(CtrlZ(), 0);
   EXPECT_TRUE(StatusShows("Nothing to undo."));
   EXPECT_TRUE(ModelModified()) << "the state with nothing unsaved has left the ring";
   // As many redos as undos bring back the full model, so the undos lost none of the steps still
   // held.
   for (int i = 0; i < UNDOSTEPS; i++)
      CtrlY();
   EXPECT_EQ(mymodel.numverts, 5 + made);
   EXPECT_EQ(mymodel.vert[mymodel.numverts - 1].x, (float)(made - 1));
   EXPECT_EQ(CtrlY(), 0);
   EXPECT_TRUE(StatusShows("Nothing to redo."));
}

TEST_F(UndoRedo, ANewChangeDropsWhatCouldBeRedone)
{
   cursor[0] = 1.0f;
   Press(KEY_INSERT);
   cursor[0] = 2.0f;
   Press(KEY_INSERT);
   CtrlZ();
   EXPECT_EQ(RedoSteps(), 1);
   cursor[0] = 3.0f;
   Press(KEY_INSERT);
   EXPECT_EQ(RedoSteps(), 0);
   EXPECT_EQ(CtrlY(), 0);
   EXPECT_TRUE(StatusShows("Nothing to redo."));
   ASSERT_EQ(mymodel.numverts, 7);
   // The vertex at 2 was undone and then replaced by the one at 3, so the numbers 5 and 6 hold 1
   // and 3.
   EXPECT_EQ(mymodel.vert[5].x, 1.0f);
   EXPECT_EQ(mymodel.vert[6].x, 3.0f);
   CtrlZ();
   CtrlZ();
   EXPECT_EQ(mymodel.numverts, 5);
   // The dropped redo step does not disturb the mark: two undos still lead back to the clean
   // state.
   EXPECT_FALSE(ModelModified());
}

// The undo keys act once a press, only with Ctrl, and say so when there is nothing.
TEST_F(UndoRedo, TheKeysActOncePerPressAndOnlyWithCtrl)
{
   EXPECT_EQ(CtrlZ(), 0);
   EXPECT_TRUE(StatusShows("Nothing to undo."));
   Press(KEY_INSERT);
   Press(KEY_INSERT);
   // Blanks the line first, so that finding it still blank shows that plain Z and Y wrote no
   // message.
   Status("");
   Press(KEY_Z);
   Press(KEY_Y);
   EXPECT_EQ(mymodel.numverts, 7) << "Z and Y alone are no commands";
   EXPECT_TRUE(StatusShows(""));
   // Done by hand, as Press would release the key after a single pass.
   key_shifts = KB_CTRL_FLAG;
   key[KEY_Z] = 1;
   for (int pass = 0; pass < 3; pass++)
      RunKeys(&ls, 0);
   EXPECT_EQ(mymodel.numverts, 6) << "held down, it undoes once";
   key[KEY_Z] = 0;
   // A pass with the key up is what lets the next one count as a new press.
   RunKeys(&ls, 0);
   key[KEY_Z] = 1;
   RunKeys(&ls, 0);
   EXPECT_EQ(mymodel.numverts, 5);
   key[KEY_Z] = 0;
   key_shifts = 0;
}

TEST_F(UndoRedo, TheSelectionStaysWhileItIsValid)
{
   // These vertices and polygon 1 exist before and after the added vertex, so its undo leaves the
   // selection valid.
   Select({0, 3});
   polyselected = 1;
   Press(KEY_INSERT);
   CtrlZ();
   EXPECT_EQ(numselected, 2);
   EXPECT_EQ(polyselected, 1);

   // The new vertex selected, then taken back: the selection goes.
   Press(KEY_INSERT);
   // Number 5 is the vertex just added and goes with the undo. One lost vertex clears the whole
   // list, 0 included, while the selected polygon is still there and stays.
   Select({0, 5});
   CtrlZ();
   EXPECT_EQ(numselected, 0);
   EXPECT_EQ(polyselected, 1);

   // The new polygon is selected; undone, it is not.
   Select({0, 1, 4});
   Click(&ls, 37);
   // The fixture holds polygons 0 and 1, so the new one is 2, a number that is out of range once
   // it is undone.
   ASSERT_EQ(polyselected, 2);
   EXPECT_EQ(CtrlZ(), 7);
   EXPECT_EQ(polyselected, -1);
   EXPECT_EQ(numselected, 0);
   // And the property panel no longer shows it.
   EXPECT_EQ(getpixel(screen, 299, 530), 0);
}

TEST_F(UndoRedo, ALoadAndAFailedLoadCanBeTakenBack)
{
   mymodel.vert[0].x = 1.0f;
   UndoCommit("Edit Vx");
   Model edited = mymodel;
   std::string tri = File("undo_load.3DO", "vert 0 0 0\nvert 1 0 0\nvert 0 2 0\npoly 3 1 2 3 none\nend\n");

   // With unsaved changes "Load" asks first.
   script.alerts = {1};
   script.files = {tri};
   testing::internal::CaptureStderr();
   Click(&ls, 31);
   testing::internal::GetCapturedStderr();
   ASSERT_EQ(mymodel.numverts, 3);
   EXPECT_FALSE(ModelModified());
   Model loaded = mymodel;
   CtrlZ();
   EXPECT_TRUE(StatusShows("Undone: Load."));
   EXPECT_EQ(Differs(edited, mymodel), "");
   EXPECT_TRUE(ModelModified());
   CtrlY();
   EXPECT_EQ(Differs(loaded, mymodel), "");
   EXPECT_FALSE(ModelModified()) << "back at the state the load left";

   // A failed load empties the model; "&Resume", and it can be taken back.
   script = ScriptedUi();
   script.alerts = {1};
   script.files = {broken + "noend.3DO"};
   alertlines.clear();
   testing::internal::CaptureStderr();
   Click(&ls, 31);
   testing::internal::GetCapturedStderr();
   ASSERT_EQ(alertlines.size(), 1u) << "nothing unsaved: only the error is shown";
   EXPECT_EQ(alertlines[0].substr(0, 28), "Error loading 3D Model file!");
   EXPECT_EQ(mymodel.numverts, 0);
   EXPECT_TRUE(ModelModified()) << "no file holds what a failed load leaves";
   CtrlZ();
   EXPECT_TRUE(StatusShows("Undone: Load."));
   EXPECT_EQ(Differs(loaded, mymodel), "");
   EXPECT_FALSE(ModelModified());
}

TEST_F(UndoRedo, LoadAsksOnlyAboutUnsavedChanges)
{
   std::string tri = File("undo_ask.3DO", "vert 0 0 0\nvert 1 0 0\nvert 0 2 0\npoly 3 1 2 3 none\nend\n");
   struct { int unsaved, answer, asked, loaded; } cases[] = {
      {0, 0, 0, 1},
      {1, 1, 1, 1},   // "&OK"
      {1, 2, 1, 0},   // "&Cancel": no file selector
   };
   for (auto &c : cases) {
      // Gives 0, 11 or 12, enough to tell which case failed.
      SCOPED_TRACE(c.unsaved * 10 + c.answer);
      Fixture();
      UndoClear();
      if (c.unsaved) {
         mymodel.vert[0].x = 1.0f;
         UndoCommit("Edit Vx");
      }
      script = ScriptedUi();
      // In the first case the 0 goes unused, since no question is asked.
      script.alerts = {c.answer};
      script.files = {tri};
      alertlines.clear();
      testing::internal::CaptureStderr();
      Click(&ls, 31);
      testing::internal::GetCapturedStderr();
      ASSERT_EQ((int)alertlines.size(), c.asked);
      if (c.asked) {
         EXPECT_EQ(alertlines[0], "The model has unsaved changes.|Load another one anyway?||&OK|&Cancel|oc");
      }
      // The script gives up its file when the selector opens, so a file still waiting after
      // "&Cancel" shows that none was opened.
      EXPECT_EQ(script.files.empty(), c.loaded != 0) << "the file selector";
      // Three vertices come from the file, five from the fixture that was kept.
      EXPECT_EQ(mymodel.numverts, c.loaded ? 3 : 5);
   }
}

// The counts line and the quit question follow the unsaved changes: a
// change marks them, a save or an undo back to the saved state clears them.
TEST_F(UndoRedo, TheMarkAndTheQuitQuestionFollowTheUnsavedChanges)
{
   auto counts = [](const char *text) {
      BITMAP *b = create_bitmap_ex(16, 600, 16);
      clear_bitmap(b);
      textout_ex(b, font, text, 2, 0, 0xFFE0, -1);
      bool same = TestScreenShows(0, 572, b);
      destroy_bitmap(b);
      return same;
   };
   auto quitlines = [this]() {
      alertlines.clear();
      script.alerts = {2};
      AskQuit();
      return alertlines.empty() ? std::string() : alertlines[0];
   };
   const std::string reminder = "Are you sure you want to quit?|(Make sure that you have saved|your work!)|&OK|&Cancel|oc";
   const std::string unsaved = "Are you sure you want to quit?|(The model has|unsaved changes!)|&OK|&Cancel|oc";

   DrawView(1);
   EXPECT_TRUE(counts("5 Vertices and 2 Polygons"));
   EXPECT_EQ(quitlines(), reminder);

   // A swatch redraws only the perspective view; the counts line follows all the same.
   polyselected = 0;
   editcol[1] = 1.0f;
   At(299, 530);
   ls.leftbefore = 0;
   Redraw(RunLeftZone(&ls, 0));
   EXPECT_TRUE(counts("5 Vertices and 2 Polygons *"));
   EXPECT_EQ(quitlines(), unsaved);

   // A failed save keeps the mark.
   script.files = {TestTempPath("no such folder/undo.3DO")};
   script.alerts = {2, 1};   // no normals; the error alert
   testing::internal::CaptureStderr();
   Click(&ls, 32);
   testing::internal::GetCapturedStderr();
   EXPECT_TRUE(StatusShows("Could not write undo.3DO: no such folder"));
   EXPECT_TRUE(counts("5 Vertices and 2 Polygons *"));

   // A save that computes normals: they are no step, and belong to what was saved.
   script.files = {TestTempPath("undo_saved.3DO")};
   script.alerts = {1};   // "Yes please"
   testing::internal::CaptureStderr();
   Click(&ls, 32);
   testing::internal::GetCapturedStderr();
   ASSERT_TRUE(StatusShows("Model file saved OK."));
   EXPECT_EQ(mymodel.numnorms, 2);
   EXPECT_EQ(UndoSteps(), 1);
   EXPECT_TRUE(counts("5 Vertices and 2 Polygons"));
   EXPECT_EQ(quitlines(), reminder);

   Redraw(CtrlZ());
   EXPECT_EQ(mymodel.numnorms, 0);
   EXPECT_TRUE(counts("5 Vertices and 2 Polygons *"));
   EXPECT_EQ(quitlines(), unsaved);
   Redraw(CtrlY());
   EXPECT_EQ(mymodel.numnorms, 2);
   EXPECT_TRUE(counts("5 Vertices and 2 Polygons"));
   EXPECT_FALSE(ModelModified());
}

}
