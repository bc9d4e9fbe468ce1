// What the .TMD reader tells beyond the model: the packets it found in the last file it read.
#ifndef VYK_TMD_H
#define VYK_TMD_H

#define NUMTMDKINDS 12   // the lit polygon kinds the reader maps and the writer writes

struct TmdStats {
   int walked;                 // set once a load has walked a file's packets; callers clear it
   int objects;                // the file's object count (only the first object is read)
   int packets;                // packets walked in the first object
   int kind[NUMTMDKINDS];      // of those, decoded into polygons, per kind (TmdKindName order)
   int skipped;                // of other kinds, passed over by their length
   int dropped;                // of a known kind, but naming a vertex or normal the object lacks
   long filenorms;             // normal records in the object; beyond the model's slots they are not kept
};

extern TmdStats tmdstats;      // filled by LoadTMD

const char *TmdKindName(int kind);   // "flat triangle one colour" ... for kind 0 .. NUMTMDKINDS - 1

#endif
