/* Routines of the sample DLL */
__ORVEN_LUMBRIK_STOP
{ hand-written:	kept as it is }
__ORVEN_LUMBRIK_START
#ifdef __cplusplus
extern "C" {
#endif

int WINAPI Open(const char *name, int mode);
void Close(int handle);
long FAR PASCAL ReadData(int handle,    /* the handle */
                         void *buffer,  /* where to put it */
                         long count);
void *Alloc(unsigned long size);
int printfx(const char *fmt, ...);
int Version(void);
void Reset();
char *GetName(HWND hWnd, LPRECT lpRect, int);
BOOL CALLBACK EnumProc(HWND, LPARAM lParam);

#ifdef __cplusplus
}
#endif
