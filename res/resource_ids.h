/* Numbers of the executable's resources and of the options dialog's controls, shared by the
   resource scripts and the code. Plain defines: the resource compiler reads this file too. */
#pragma once

#define IDI_LAUNCHER 101
#define IDD_OPTIONS 200
#define IDC_OPTIONS_RESOLUTION 201
#define IDC_OPTIONS_WINDOW_MODE 202
#define IDC_OPTIONS_FPS 203
#define IDC_OPTIONS_HIGH_GRAPHICS 204
#define IDC_OPTIONS_SHADOWS 205
#define IDC_OPTIONS_SOUND 206
#define IDC_OPTIONS_MUSIC 207
#define IDC_OPTIONS_LANGUAGE 208
