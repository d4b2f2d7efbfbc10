// Stand-in: Linux's <sys/stat.h> with Apple's names for a file's times (st_mtimespec and
// st_ctimespec of Apple's struct stat), which are Linux's st_mtim and st_ctim.
#pragma once
#include_next <sys/stat.h>
#define st_mtimespec st_mtim
#define st_ctimespec st_ctim
