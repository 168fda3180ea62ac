/*
 * mbedTLS's own GCM, library/gcm.c unchanged, compiled once more under the names
 * corvane_portable_gcm_*. The launcher's build of mbedTLS takes its GCM from net/gcm.cpp
 * (MBEDTLS_GCM_ALT), which runs AES-GCM on the processor's AES and carry-less multiply
 * instructions and hands every other context to this code: processors without those
 * instructions, the other block ciphers, and the runs that force the portable code.
 * scripts/build-deps.sh copies this file beside gcm.c and adds it to libmbedcrypto.
 */
#include "mbedtls/build_info.h"

/* The launcher's context, for the room check at the end. */
#include "mbedtls/gcm_alt.h"

/* This file is the non-alternative GCM; its self-test stays with the library's gcm.c. */
#undef MBEDTLS_GCM_ALT
#undef MBEDTLS_SELF_TEST

#define mbedtls_gcm_context corvane_portable_gcm_context
#define mbedtls_gcm_init corvane_portable_gcm_init
#define mbedtls_gcm_setkey corvane_portable_gcm_setkey
#define mbedtls_gcm_starts corvane_portable_gcm_starts
#define mbedtls_gcm_update_ad corvane_portable_gcm_update_ad
#define mbedtls_gcm_update corvane_portable_gcm_update
#define mbedtls_gcm_finish corvane_portable_gcm_finish
#define mbedtls_gcm_crypt_and_tag corvane_portable_gcm_crypt_and_tag
#define mbedtls_gcm_auth_decrypt corvane_portable_gcm_auth_decrypt
#define mbedtls_gcm_free corvane_portable_gcm_free
#define mbedtls_gcm_self_test corvane_portable_gcm_self_test

#include "gcm.c"

/* After gcm.c, so that any difference from mbedTLS's own declarations is a compile error. */
#include "mbedtls/gcm_portable.h"

/* mbedTLS's context must fit the room the launcher's context keeps for it, and need no stricter
 * alignment than the room has. */
typedef struct {
    char c;
    struct corvane_portable_gcm_context x;
} corvane_portable_gcm_alignment;
typedef struct {
    char c;
    union corvane_gcm_portable_room x;
} corvane_gcm_room_alignment;
typedef char corvane_portable_gcm_fits[
    sizeof(struct corvane_portable_gcm_context) <= CORVANE_GCM_PORTABLE_ROOM ? 1 : -1];
typedef char corvane_portable_gcm_aligned[
    offsetof(corvane_portable_gcm_alignment, x) <= offsetof(corvane_gcm_room_alignment, x) ? 1 : -1];
