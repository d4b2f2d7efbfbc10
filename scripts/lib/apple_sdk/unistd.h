// Stand-in: Linux's <unistd.h> with Apple's _CS_DARWIN_USER_TEMP_DIR (65537 in Apple's
// <unistd.h>), the confstr name of the per-user temporary folder.
#pragma once
#include_next <unistd.h>
#define _CS_DARWIN_USER_TEMP_DIR 65537
