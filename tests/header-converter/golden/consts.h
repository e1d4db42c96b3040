/* Constants of the sample DLL
   second line of the comment
   end */
#ifndef _CONSTS_H
#define _CONSTS_H

// sizes and flags
#define MAX_NAME 32 // longest name
#define WM_USER 0x0400
#define GREETING "hello"
#define RATIO 1.5F
#define MASK (A | B)

#if defined(WIN32)
#include <windows.h>
#endif
#endif /* _CONSTS_H */
