// Stand-in: Apple's <xlocale.h>, which libc++ includes for a Darwin target: glibc's
// <locale.h> and <ctype.h> with the *_l calls that glibc lacks declared as Apple's headers
// declare them. glibc's is*_l macros dereference the locale, which libc++ passes as 0 (the
// C locale) on Apple: the functions are used instead.
#pragma once
#include <ctype.h>
#include <locale.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <wchar.h>

#undef isxdigit_l
#undef isdigit_l
#undef isalpha_l
#undef isspace_l
#undef isupper_l
#undef islower_l
#undef tolower_l
#undef toupper_l

#ifdef __cplusplus
extern "C" {
#endif
int sscanf_l(const char* str, locale_t loc, const char* format, ...);
int snprintf_l(char* str, size_t size, locale_t loc, const char* format, ...);
int asprintf_l(char** ret, locale_t loc, const char* format, ...);
int vasprintf_l(char** ret, locale_t loc, const char* format, va_list ap);
struct lconv* localeconv_l(locale_t loc);
int ___mb_cur_max_l(locale_t loc);
#define MB_CUR_MAX_L(x) (___mb_cur_max_l(x))
wint_t btowc_l(int c, locale_t loc);
int wctob_l(wint_t c, locale_t loc);
size_t wcrtomb_l(char* s, wchar_t wc, mbstate_t* ps, locale_t loc);
size_t mbrtowc_l(wchar_t* pwc, const char* s, size_t n, mbstate_t* ps, locale_t loc);
size_t mbrlen_l(const char* s, size_t n, mbstate_t* ps, locale_t loc);
size_t mbsrtowcs_l(wchar_t* dst, const char** src, size_t len, mbstate_t* ps, locale_t loc);
size_t mbsnrtowcs_l(wchar_t* dst, const char** src, size_t nms, size_t len, mbstate_t* ps,
                    locale_t loc);
size_t wcsnrtombs_l(char* dst, const wchar_t** src, size_t nwc, size_t len, mbstate_t* ps,
                    locale_t loc);
int mbtowc_l(wchar_t* pwc, const char* s, size_t n, locale_t loc);
#ifdef __cplusplus
}
#endif
