// Model file readers and writers, chosen by the file's extension.
#ifndef VYK_FORMATS_H
#define VYK_FORMATS_H

// Result codes shared by every reader and writer:
// 0 done, 1 extension not recognised, 2 bad .3DO command or index, 3 end of file
// before "end", 5 file cannot be opened or created, 6 too many vertices,
// 7 too many polygons, 8 not a file of the format.

/* LoadModel, SaveModel: pick the reader or writer by the text from the last
   "." of path. That extension is upper-cased in place in path; the file itself
   is opened or created under the name as given. SaveModel asks whether to
   compute normals when any polygon is shaded. Return the result code. */
int LoadModel(char *path);
int SaveModel(char *path);

// The .3DO text format.
int Load3DO(char *path);
int Save3DO(char *path);

#endif
