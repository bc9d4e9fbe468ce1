// The five modal dialog tables and the text buffers behind their fields.
#include "shell.h"

char string1[20], string2[20], string3[20], string4[20], string5[20], string6[20];
char arcstr1[12], arcstr2[12], arcstr3[12], arcstr4[12];

DIALOG dlg_gp[] = {{NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, NULL, NULL}};
DIALOG dlg_vtx_edit[] = {{NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, NULL, NULL}};
DIALOG dlg_xyz[] = {{NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, NULL, NULL}};
DIALOG dlg_arc_gen[] = {{NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, NULL, NULL}};
DIALOG dlg_psx_tex_props[] = {{NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, NULL, NULL}};

void InitDialogColours(void) {}
