// What the .TMD reader tells beyond the model: the objects and packets it found in the last file it read.
#ifndef VYK_TMD_H
#define VYK_TMD_H

#include "../model/model.h"

#define NUMTMDKINDS   20     // the polygon kinds the reader maps and the writer writes: 12 lit, 8 unlit
#define TMDMAXOBJECTS MAXOBJECTS   // objects a file may hold; one with more is refused (8)

// One object of the file, as walked.
struct TmdObjectStats {
   long verts, norms;          // records in the object
   int packets;                // packets walked
   int polygons;               // of those, decoded into polygons
   int lines, sprites;         // passed over by their length: the editor keeps polygons only
   int skipped;                // of other kinds (or an unknown layout), passed over by their length
   int dropped;                // of a known kind, but naming a vertex or normal the object lacks
};

struct TmdStats {
   int walked;                 // set once a load has walked a file's packets; callers clear it
   int objects;                // the file's object count
   int read;                   // objects read: every one, or the one asked for
   int first;                  // the file's number of the first object read
   int packets;                // packets walked in the objects read
   int kind[NUMTMDKINDS];      // of those, decoded into polygons, per kind (TmdKindName order)
   int semitrans;              // decoded packets with the semi-transparency bit (mode 0x02)
   int twosided;               // decoded packets with the two-sided bit (flag 0x02)
   int modeunlit;              // decoded as unlit by their mode alone (flag 0x00, mode with 0x01)
   int lines, sprites;         // passed over by their length
   int skipped;                // of other kinds, passed over by their length
   int dropped;                // of a known kind, but naming a vertex or normal the object lacks
   long verts;                 // vertex records in the objects read (also in a file refused for too many)
   int polygons;               // packets decoded into polygons (the same)
   long filenorms;             // normal records in the objects read; beyond the model's slots they are not kept
   long keptnorms;             // of those, kept in the model
   TmdObjectStats object[TMDMAXOBJECTS];   // the objects read, in file order
};

extern TmdStats tmdstats;      // filled by LoadTMD

/* tmdobject: -1, LoadTMD reads every object of a file, each vertex, normal
   and polygon keeping its object's number; else it reads only the object of
   that number (counted from 0), which becomes the model's object 0. */
extern int tmdobject;

const char *TmdKindName(int kind);   // "flat triangle one colour" ... for kind 0 .. NUMTMDKINDS - 1

#endif
