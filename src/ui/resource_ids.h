#pragma once

// Numbers of the plug-in's resources, shared by the resource script and the code; plain
// macros because the resource compiler reads this file too.

#define IDD_SETTINGS 107

// The toolbar button: a bitmap for the standard icon set, icons for Fluent light and dark.
#define IDB_TOOLBAR 201
#define IDI_TOOLBAR_LIGHT 202
#define IDI_TOOLBAR_DARK 203

#define IDC_STATIC_TEXT (-1)
#define IDC_CLIENT_ID_LABEL 0
#define IDC_CLIENT_ID 1003
#define IDC_ENABLE 1007
#define IDC_HIDE_STATE 1008
#define IDC_RESET 1009
#define IDC_LANG_IMAGE 1010
#define IDC_HIDE_IDLE_STATUS 1011
#define IDC_HIDE_DETAILS 1012
#define IDC_DETAILS_FORMAT 1013
#define IDC_VARIABLES 1014
#define IDC_STATE_FORMAT 1015
#define IDC_CREATE_APPLICATION_LINK 1016
#define IDC_LARGE_TEXT_FORMAT 1017
#define IDC_HELP_LINK 1018
#define IDC_BUTTON_REPOSITORY 1019
#define IDC_HIDE_IF_PRIVATE 1020
#define IDC_STATUS_DISPLAY 1021
#define IDC_LINK_FILE 1022

#define IDS_TIP_ENABLE 101
#define IDS_TIP_CLIENT_ID 102
#define IDS_TIP_HIDE_STATE 103
#define IDS_TIP_HIDE_DETAILS 104
#define IDS_TIP_LANG_IMAGE 105
#define IDS_TIP_BUTTON_REPOSITORY 107
#define IDS_TIP_RESET 108
#define IDS_TIP_VARIABLES 109
#define IDS_TIP_DETAILS_FORMAT 110
#define IDS_TIP_STATE_FORMAT 111
#define IDS_TIP_CREATE_APPLICATION 112
#define IDS_FORMAT_CHARACTERS 113
#define IDS_INVALID_CLIENT_ID 114
#define IDS_TIP_LARGE_TEXT_FORMAT 115
#define IDS_TIP_HELP 116
#define IDS_TIP_HIDE_IF_PRIVATE 117
#define IDS_TIP_HIDE_IDLE_STATUS 118
#define IDS_TIP_STATUS_DISPLAY 119
#define IDS_TIP_LINK_FILE 120
// The entries of the status display's list, in the order of StatusDisplayChoice.
#define IDS_STATUS_DISPLAY_NAME 121
#define IDS_STATUS_DISPLAY_DETAILS 122
#define IDS_STATUS_DISPLAY_STATE 123
