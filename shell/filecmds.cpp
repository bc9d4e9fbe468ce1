// The file commands: load and save a model, load and save a texture list, load a texture.
#include "shell.h"

void LoadModelCmd(char *path) {}
void SaveModelCmd(char *path) {}
void LoadListCmd(char *path) {}
void SaveListCmd(char *path) {}
void LoadTextureCmd(char *path) {}
