/* The peer's scanner and parser as the side-by-side benchmark calls them.
   The buffer holds `size` bytes of text followed by two zero bytes (the
   scanner's end marks); the scanner works on it in place. Both give the
   number of tokens the text holds, or -1 when it does not scan (or, for
   the parse, is not accepted). */
#ifndef KS_PEER_DRIVER_H
#define KS_PEER_DRIVER_H

#ifdef __cplusplus
extern "C" {
#endif

long peer_bench_scan(char* buffer, long size);
long peer_bench_parse(char* buffer, long size);

#ifdef __cplusplus
}
#endif

#endif
