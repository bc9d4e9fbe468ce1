// Undo and redo: the model before each change, in a ring of the last UNDOSTEPS steps.
#include <string.h>
#include "model.h"

/* shadow always holds the model as the last step (or undo, redo, save or
   load) left it. A command works on mymodel; a commit then compares the two,
   and when they differ the shadow, which is the model from before the
   command, goes into the ring and the shadow takes the new model. Undo swaps
   mymodel with a step's model, so the slot then holds the model from after
   the step, which redo swaps back. The ring never holds the current model,
   so what a save adds to it (fresh normals) stays with the state it was
   saved in. The model's file goes with the model the same way, so undoing
   a load gives back the name of the model it replaced as well, and what
   else a step changed (the pages a load freed and filled) rides with it.

   Each state of the model has a number; the model has unsaved changes when
   its state is not the one the last save or load left. Undoing back to that
   state clears the mark again. */

struct UndoStep {
   Model model;         // the model before the step while it can be undone, after it once undone
   char file[PATH_MAX]; // modelfile on the same side of the step as model
   UndoExtra extra;     // what else the step changed, swapped as model is; data NULL for nothing
   const char *name;    // what the status line calls the step
   int before, after;   // state numbers on either side of the step
};

static UndoStep ring[UNDOSTEPS];   // the steps, the oldest in ring[first]
static Model shadow;               // the model as the last step left it
static char shadowfile[PATH_MAX];  // and its file
static int first = 0;              // ring slot of the oldest step
static int count = 0;              // steps held, undone ones too, 0 .. UNDOSTEPS
static int done = 0;               // steps that can be undone; count - done can be redone
static int state = 0;              // number of the model's state now
static int laststate = 0;          // the highest state number given out
static int savedstate = 0;         // the state that the last save or load left
static int dragstate = -1;         // the state the step of the current press left, -1 before it made one

static UndoStep *Step(int i)
{
   return &ring[(first + i) % UNDOSTEPS];
}

static int Changed(void)
{
   return memcmp(&mymodel, &shadow, sizeof(Model)) != 0 || strcmp(modelfile, shadowfile) != 0;
}

// The shadow takes the model and its file as they are now.
static void Shadow(void)
{
   memcpy(&shadow, &mymodel, sizeof(Model));
   memcpy(shadowfile, modelfile, sizeof(shadowfile));
}

// What a step held beyond the model is freed once the step cannot come back.
static void DropExtra(UndoStep *s)
{
   if (s->extra.data && s->extra.drop)
      s->extra.drop(s->extra.data);
   s->extra = UndoExtra{NULL, NULL, NULL};
}

// Two models exchanged a block at a time: no third model is needed for it.
static void SwapModels(Model *a, Model *b)
{
   unsigned char t[4096];
   unsigned char *p = (unsigned char *)a, *q = (unsigned char *)b;
   for (size_t at = 0; at < sizeof(Model); at += sizeof t) {
      size_t n = sizeof(Model) - at < sizeof t ? sizeof(Model) - at : sizeof t;
      memcpy(t, p + at, n);
      memcpy(p + at, q + at, n);
      memcpy(q + at, t, n);
   }
}

/* KeepValidSelection: after the model has changed under them, the vertex
   selection and the selected polygon stay only while they name what is there. */
static void KeepValidSelection(void)
{
   for (int i = 0; i < numselected && i < MAXVERTS; i++) {
      if (selected[i] < 0 || selected[i] >= mymodel.numverts) {
         numselected = 0;
         break;
      }
   }
   if (polyselected >= mymodel.numpolys)
      polyselected = -1;
}

/* SwapStep: the model, its file and the step's extra exchanged with what
   the step holds: undo and redo are the same exchange. */
static void SwapStep(UndoStep *s)
{
   SwapModels(&mymodel, &s->model);
   char t[PATH_MAX];
   memcpy(t, modelfile, sizeof(t));
   memcpy(modelfile, s->file, sizeof(t));
   memcpy(s->file, t, sizeof(t));
   if (s->extra.data && s->extra.swap)
      s->extra.swap(s->extra.data);
   Shadow();
   KeepValidSelection();
}

// A new step: the shadow is the model before it. Steps that could be
// redone are dropped, and so is the oldest when the ring is full.
static void Push(const char *name, UndoExtra extra)
{
   for (int i = done; i < count; i++)
      DropExtra(Step(i));
   count = done;
   if (count == UNDOSTEPS) {
      DropExtra(Step(0));
      first = (first + 1) % UNDOSTEPS;
      count--;
      done--;
   }
   UndoStep *s = Step(done);
   memcpy(&s->model, &shadow, sizeof(Model));
   memcpy(s->file, shadowfile, sizeof(s->file));
   s->extra = extra;
   s->name = name;
   s->before = state;
   s->after = ++laststate;
   state = s->after;
   done++;
   count++;
   Shadow();
}

void UndoClear(void)
{
   for (int i = 0; i < count; i++)
      DropExtra(Step(i));
   first = count = done = 0;
   state = laststate = savedstate = 0;
   dragstate = -1;
   Shadow();
}

int UndoPending(void)
{
   return Changed();
}

int UndoCommit(const char *name)
{
   return UndoCommitWith(name, UndoExtra{NULL, NULL, NULL});
}

int UndoCommitWith(const char *name, UndoExtra extra)
{
   if (!extra.data && !Changed())
      return 0;
   Push(name, extra);
   return 1;
}

void UndoDragStart(void)
{
   dragstate = -1;
}

/* UndoCommitDrag: the first change of a press is a step; later ones, while
   no other step, undo or redo has come between, belong to it. */
void UndoCommitDrag(const char *name)
{
   if (!Changed())
      return;
   if (dragstate != -1 && dragstate == state && done > 0) {
      for (int i = done; i < count; i++)
         DropExtra(Step(i));
      count = done;
      Shadow();
      return;
   }
   Push(name, UndoExtra{NULL, NULL, NULL});
   dragstate = state;
}

void UndoKeep(void)
{
   Shadow();
}

void UndoSaved(void)
{
   savedstate = state;
}

const char *Undo(void)
{
   if (done == 0)
      return NULL;
   UndoStep *s = Step(done - 1);
   SwapStep(s);
   done--;
   state = s->before;
   return s->name;
}

const char *Redo(void)
{
   if (done == count)
      return NULL;
   UndoStep *s = Step(done);
   SwapStep(s);
   done++;
   state = s->after;
   return s->name;
}

int UndoSteps(void)
{
   return done;
}

int RedoSteps(void)
{
   return count - done;
}

int ModelModified(void)
{
   return state != savedstate;
}

const Model *UndoModel(void)
{
   return &shadow;
}
