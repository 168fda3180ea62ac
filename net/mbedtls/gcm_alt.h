/*
 * The GCM context of the launcher's build of mbedTLS. scripts/build-deps.sh switches on
 * MBEDTLS_GCM_ALT and installs this header as mbedtls/gcm_alt.h, so every mbedTLS module (the
 * cipher layer the TLS records go through, PSA) lays the context out this way, and the functions
 * come from net/gcm.cpp. A context holds its AES key here when the processor's AES and
 * carry-less multiply instructions run it; any other context lives in `portable`, which is
 * mbedTLS's own GCM compiled under other names (gcm_portable.c).
 *
 * Changing this layout changes the dependencies' stamp, so every target's mbedTLS is rebuilt.
 */
#ifndef CORVANE_GCM_ALT_H
#define CORVANE_GCM_ALT_H

#include <stdint.h>

/* Room for mbedTLS's own context; gcm_portable.c stops the build if it does not fit. */
#define CORVANE_GCM_PORTABLE_ROOM 512

typedef struct corvane_gcm_context {
    uint64_t len;                      /* bytes of text so far */
    uint64_t addLen;                   /* bytes of additional data so far */
    unsigned char roundKeys[15][16];   /* AES encryption round keys */
    unsigned char hashKeys[16][16];    /* H to H^8 in the instructions' order, then their halves
                                          folded for Karatsuba multiplication */
    unsigned char hash[16];            /* GHASH so far, with the bytes of an unfinished block
                                          xored in */
    unsigned char counter[16];         /* the counter block used last */
    unsigned char tagMask[16];         /* the first counter block encrypted */
    unsigned char keystream[16];       /* for the rest of an unfinished block of text */
    unsigned char rounds;              /* 10, 12 or 14 */
    unsigned char mode;                /* MBEDTLS_GCM_ENCRYPT or MBEDTLS_GCM_DECRYPT */
    unsigned char engine;              /* the code asked for at init (GcmEngine) */
    unsigned char instructions;        /* 1: the key is held above; 0: `portable` holds it */
    union corvane_gcm_portable_room {
        uint64_t align;
        void *pointer;
        unsigned char bytes[CORVANE_GCM_PORTABLE_ROOM];
    } portable;
} mbedtls_gcm_context;

#endif /* CORVANE_GCM_ALT_H */
