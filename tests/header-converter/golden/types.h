// type declarations
typedef unsigned int COUNT;
typedef char *NAMEPTR;
typedef long HANDLE32; // a handle
// A pointer to a function, so a value of this type is called with both arguments.
typedef int (*CALLBACK)(int code, long data);

// BLUE has no value of its own and becomes 3, one past GREEN.
typedef enum tagCOLOR { RED, GREEN = 2, BLUE } COLOR;
typedef enum { SMALL, LARGE = 10 } SIZES;

typedef struct tagPOINT3 {
    int x, y;
    long z;
} POINT3, *PPOINT3;

typedef struct _RECORD {
    char name[32];          /* the name */
    char *text;
    // MAX must be known as a constant before this line.
    unsigned char flags[MAX+1];
} RECORD, *LPRECORD;

typedef struct {
    int left;
    int right;
} RANGE;

typedef union tagVALUE {
    long l;
    double d;
} VALUE;

typedef struct tagOUTER {
    int kind;
    struct {
        int a;
        int b;
    } inner;
    int tail;
} OUTER;
