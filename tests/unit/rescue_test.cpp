// The recovery copy: its file holds the model exactly, a damaged one is refused, and when it is written, removed and offered.
#include <gtest/gtest.h>
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "testenv.h"
#include "formats/rescue.h"
#include "model/model.h"
#include "shell/desk.h"
#include "shell/rescue.h"
#include "shell/shell.h"

namespace {

// A model that uses every field, each with a value of its own.
void FillModel(void)
{
   ResetModel();
   Model *m = &mymodel;
   m->numverts = 40;
   m->numnorms = 7;
   m->numpolys = 30;
   for (int i = 0; i < m->numverts; i++) {
      float *v = &m->vert[i].x;
      for (int k = 0; k < 6; k++)
         v[k] = i * 0.015625f - k * 1.0e-7f + 1.0f / (k + 3);
      m->vert[i].object = (short)(i % 3);
   }
   for (int i = 0; i < m->numnorms; i++) {
      m->norm[i].x = -0.6f + i;
      m->norm[i].y = 1e-30f * i;
      m->norm[i].z = 3.4e38f;
      m->norm[i].object = (short)i;
   }
   for (int i = 0; i < m->numpolys; i++) {
      Poly *p = &m->poly[i];
      p->numverts = (short)(3 + i % 4);
      for (int k = 0; k < MAXPOLYVERTS; k++) {
         p->vidx[k] = (short)((i + k) % m->numverts);
         p->nidx[k] = (short)(k == 0 ? i % m->numnorms : -1);
         for (int c = 0; c < 3; c++)
            p->vcolour[k][c] = (i + k + c) / 97.0f;
         p->texvert[k][0] = i + k / 3.0f;
         p->texvert[k][1] = 255.0f - i;
      }
      for (int c = 0; c < 3; c++)
         p->colour[c] = c / 7.0f + i / 1000.0f;
      p->shade = (short)(i & 1);
      p->gouraud = (short)(i % 3 == 0);
      p->filling = (short)(i % 3);
      p->texture = (short)(i % 16);
      p->semitrans = (short)(i % 5 == 0);
      p->unlit = (short)(i % 7 == 0);
      p->twosided = (short)(i % 2 == 0);
      p->object = (short)(i % 4);
      p->texwords = (short)(i % 6 == 0);
      p->cba = (unsigned short)(0x7FC0 + i);
      p->tsb = (unsigned short)(0x8000 + i);
   }
}

void ExpectSameModel(const Model &a, const Model &b)
{
   ASSERT_EQ(a.numverts, b.numverts);
   ASSERT_EQ(a.numnorms, b.numnorms);
   ASSERT_EQ(a.numpolys, b.numpolys);
   for (int i = 0; i < a.numverts; i++) {
      EXPECT_EQ(memcmp(&a.vert[i].x, &b.vert[i].x, 6 * sizeof(float)), 0) << "vertex " << i;
      EXPECT_EQ(a.vert[i].object, b.vert[i].object);
   }
   for (int i = 0; i < a.numnorms; i++) {
      EXPECT_EQ(memcmp(&a.norm[i].x, &b.norm[i].x, 3 * sizeof(float)), 0) << "normal " << i;
      EXPECT_EQ(a.norm[i].object, b.norm[i].object);
   }
   for (int i = 0; i < a.numpolys; i++) {
      SCOPED_TRACE("polygon " + std::to_string(i));
      const Poly &p = a.poly[i], &q = b.poly[i];
      EXPECT_EQ(p.numverts, q.numverts);
      EXPECT_EQ(memcmp(p.vidx, q.vidx, sizeof(p.vidx)), 0);
      EXPECT_EQ(memcmp(p.nidx, q.nidx, sizeof(p.nidx)), 0);
      EXPECT_EQ(memcmp(p.colour, q.colour, sizeof(p.colour)), 0);
      EXPECT_EQ(memcmp(p.vcolour, q.vcolour, sizeof(p.vcolour)), 0);
      EXPECT_EQ(memcmp(p.texvert, q.texvert, sizeof(p.texvert)), 0);
      EXPECT_EQ(p.shade, q.shade);
      EXPECT_EQ(p.gouraud, q.gouraud);
      EXPECT_EQ(p.filling, q.filling);
      EXPECT_EQ(p.texture, q.texture);
      EXPECT_EQ(p.semitrans, q.semitrans);
      EXPECT_EQ(p.unlit, q.unlit);
      EXPECT_EQ(p.twosided, q.twosided);
      EXPECT_EQ(p.object, q.object);
      EXPECT_EQ(p.texwords, q.texwords);
      EXPECT_EQ(p.cba, q.cba);
      EXPECT_EQ(p.tsb, q.tsb);
   }
}

Model want;

// The number of a process that has ended.
int DeadPid(void)
{
   pid_t pid = fork();
   if (pid == 0)
      _exit(0);
   waitpid(pid, NULL, 0);
   return (int)pid;
}

}

TEST(RescueFile, HoldsTheModelBitForBitWithItsFilesName)
{
   FillModel();
   // An edit can make a number no file holds; it comes back as 0.
   mymodel.vert[5].y = INFINITY;
   std::string copy = TestTempPath("exact.recover");
   ASSERT_EQ(SaveRescue(copy.c_str(), &mymodel, "/models/crate.3DO"), 0);
   mymodel.vert[5].y = 0.0f;
   memcpy(&want, &mymodel, sizeof(Model));
   ResetModel();
   char model[PATH_MAX];
   ASSERT_EQ(PeekRescue(copy.c_str(), model, sizeof(model)), 0);
   EXPECT_STREQ(model, "/models/crate.3DO");
   ASSERT_EQ(LoadRescue(copy.c_str(), model, sizeof(model)), 0);
   ExpectSameModel(want, mymodel);

   // A new model's copy names no file.
   ASSERT_EQ(SaveRescue(copy.c_str(), &mymodel, ""), 0);
   ASSERT_EQ(LoadRescue(copy.c_str(), model, sizeof(model)), 0);
   EXPECT_STREQ(model, "");
}

TEST(RescueFile, ADamagedCopyIsRefusedAndTheModelStays)
{
   FillModel();
   std::string good = TestTempPath("good.recover");
   ASSERT_EQ(SaveRescue(good.c_str(), &mymodel, "/m/x.3DO"), 0);
   std::string bytes = TestReadFile(good);
   // Offsets: 8 magic, 2 version, 2 + 8 path, 2 + 2 + 2 counts, then the vertices.
   std::string badmagic = bytes, badcount = bytes, badindex = bytes, badversion = bytes;
   badmagic[0] = 'W';
   badversion[8] = 2;
   badcount[20] = 0x03, badcount[21] = 0x08;      // 2051 vertices
   // The first polygon's first corner names vertex 40 of 40.
   size_t poly0 = 26 + 40 * 26 + 7 * 14 + 2;
   badindex[poly0] = 40, badindex[poly0 + 1] = 0;
   struct Case {
      const char *what;
      std::string bytes;
   } cases[] = {{"cut short", bytes.substr(0, bytes.size() - 1)}, {"too long", bytes + "x"},
                {"magic", badmagic}, {"version", badversion}, {"count", badcount}, {"index", badindex},
                {"empty", ""}};
   FillModel();
   memcpy(&want, &mymodel, sizeof(Model));
   for (const Case &c : cases) {
      SCOPED_TRACE(c.what);
      std::string path = TestWriteFile(TestTempPath("bad.recover"), c.bytes);
      char model[PATH_MAX];
      EXPECT_EQ(LoadRescue(path.c_str(), model, sizeof(model)), 8);
      ExpectSameModel(want, mymodel);
   }
   char model[PATH_MAX];
   EXPECT_EQ(LoadRescue(TestTempPath("none.recover").c_str(), model, sizeof(model)), 5);
}

TEST(Rescue, TheFolderIsTheUsersStateFolder)
{
   char out[PATH_MAX];
   RescueFolderFor("/home/u/.state", "/home/u", out, sizeof(out));
   EXPECT_STREQ(out, "/home/u/.state/vyk/");
   RescueFolderFor(NULL, "/home/u", out, sizeof(out));
   EXPECT_STREQ(out, "/home/u/.local/state/vyk/");
   // Only an absolute path counts, as the base directories have it.
   RescueFolderFor("relative", "/home/u", out, sizeof(out));
   EXPECT_STREQ(out, "/home/u/.local/state/vyk/");
   RescueFolderFor(NULL, NULL, out, sizeof(out));
   EXPECT_STREQ(out, "");
}

// The copy follows the unsaved changes: written after a change (not while a
// button is held, at most every few seconds, at once when asked), gone once
// nothing is unsaved; at the next start it is offered, newest first.
TEST(Rescue, TheCopyFollowsTheUnsavedChangesAndIsOfferedAtTheNextStart)
{
   TestInitAllegro();
   ScriptedUi script;
   TestUseScript(&script);
   std::string state = TestTempPath("state");
   setenv("XDG_STATE_HOME", state.c_str(), 1);
   RescueStart();
   std::string folder = state + "/vyk/", ours = folder + "vyk-" + std::to_string(getpid()) + ".recover";
   struct stat st;
   ASSERT_EQ(stat(folder.c_str(), &st), 0);
   EXPECT_EQ(st.st_mode & 0777, 0700u);

   FillModel();
   UndoClear();
   SetModelName("/models/crate.3DO");
   RescueTick(0);
   EXPECT_NE(access(ours.c_str(), F_OK), 0) << "a copy of a model without changes";
   mymodel.vert[0].x = 7.0f;
   UndoCommit("Edit Vx");
   RescueTick(1);
   EXPECT_NE(access(ours.c_str(), F_OK), 0) << "a copy written while a button is held";
   RescueTick(0);
   ASSERT_EQ(access(ours.c_str(), F_OK), 0);
   std::string first = TestReadFile(ours);
   mymodel.vert[0].x = 8.0f;
   UndoCommit("Edit Vx");
   RescueTick(0);
   EXPECT_EQ(TestReadFile(ours), first) << "written again within " << RESCUESECONDS << " s";
   EXPECT_EQ(RescueNow(), 0);
   EXPECT_NE(TestReadFile(ours), first);
   // Half way through a command (a load that has emptied the model) the
   // copy takes the model as the last step left it.
   mymodel.vert[0].x = 9.0f;
   UndoCommit("Edit Vx");
   memcpy(&want, &mymodel, sizeof(Model));
   ResetModel();
   EXPECT_EQ(RescueNow(), 0);
   char copyof[PATH_MAX];
   ASSERT_EQ(LoadRescue(ours.c_str(), copyof, sizeof(copyof)), 0);
   ExpectSameModel(want, mymodel);
   EXPECT_STREQ(copyof, "/models/crate.3DO");
   UndoSaved();
   RescueTick(0);
   EXPECT_NE(access(ours.c_str(), F_OK), 0) << "the copy stayed after a save";

   // Copies left behind: one of an editor still running is not offered; the
   // newest of the others first, and "Discard" removes it.
   memcpy(&mymodel, &want, sizeof(Model));
   std::string running = folder + "vyk-" + std::to_string(getppid()) + ".recover";
   std::string older = folder + "vyk-" + std::to_string(DeadPid()) + ".recover";
   std::string newer = folder + "vyk-" + std::to_string(DeadPid()) + ".recover";
   ASSERT_EQ(SaveRescue(running.c_str(), &mymodel, "/models/other.3DO"), 0);
   ASSERT_EQ(SaveRescue(older.c_str(), &mymodel, "/models/crate.3DO"), 0);
   mymodel.numpolys = 3;
   ASSERT_EQ(SaveRescue(newer.c_str(), &mymodel, ""), 0);
   struct timespec times[2] = {{time(NULL) - 60, 0}, {time(NULL) - 60, 0}};
   utimensat(AT_FDCWD, older.c_str(), times, 0);
   ResetModel();
   UndoClear();
   SetModelName("");
   char path[PATH_MAX] = "./";
   script.alerts = {2, 1};
   EXPECT_EQ(RescueOffer(path), 1);
   ASSERT_EQ(script.alertsasked.size(), 2u);
   char when[16];
   time_t t = time(NULL) - 60;
   strftime(when, sizeof(when), "%H:%M", localtime(&t));
   EXPECT_EQ(script.alertsasked[0].substr(0, 45), "Recover the unsaved changes to untitled from ");
   EXPECT_EQ(script.alertsasked[1], std::string("Recover the unsaved changes to crate.3DO from ") + when + "?");
   EXPECT_NE(access(newer.c_str(), F_OK), 0) << "the discarded copy stayed";
   // The recovered model has unsaved changes, its file's name, and is this editor's copy now.
   ExpectSameModel(want, mymodel);
   EXPECT_TRUE(ModelModified());
   EXPECT_STREQ(modelfile, "/models/crate.3DO");
   EXPECT_STREQ(path, "/models/crate.3DO");
   EXPECT_NE(access(older.c_str(), F_OK), 0);
   EXPECT_EQ(access(ours.c_str(), F_OK), 0);
   EXPECT_EQ(access(running.c_str(), F_OK), 0);
   // Undo goes back to the model from before.
   EXPECT_STREQ(Undo(), "Recover");
   EXPECT_EQ(mymodel.numverts, 0);
   unlink(running.c_str());
   TestRestoreUi();
}
