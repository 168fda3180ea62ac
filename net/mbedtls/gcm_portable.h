/*
 * mbedTLS's own GCM (library/gcm.c) under the names corvane_portable_gcm_*, for the launcher's
 * GCM (net/gcm.cpp) to hand a context to. The context is mbedTLS's, opaque here; it lives in the
 * `portable` room of mbedtls_gcm_context. Installed by scripts/build-deps.sh as
 * mbedtls/gcm_portable.h; gcm_portable.c includes it beside gcm.c, so the compiler holds these
 * declarations to mbedTLS's own.
 */
#ifndef CORVANE_GCM_PORTABLE_H
#define CORVANE_GCM_PORTABLE_H

#include <stddef.h>

#include "mbedtls/cipher.h"

#ifdef __cplusplus
extern "C" {
#endif

struct corvane_portable_gcm_context;

void corvane_portable_gcm_init(struct corvane_portable_gcm_context *ctx);
int corvane_portable_gcm_setkey(struct corvane_portable_gcm_context *ctx, mbedtls_cipher_id_t cipher,
                                const unsigned char *key, unsigned int keybits);
int corvane_portable_gcm_starts(struct corvane_portable_gcm_context *ctx, int mode,
                                const unsigned char *iv, size_t iv_len);
int corvane_portable_gcm_update_ad(struct corvane_portable_gcm_context *ctx,
                                   const unsigned char *add, size_t add_len);
int corvane_portable_gcm_update(struct corvane_portable_gcm_context *ctx,
                                const unsigned char *input, size_t input_length,
                                unsigned char *output, size_t output_size,
                                size_t *output_length);
int corvane_portable_gcm_finish(struct corvane_portable_gcm_context *ctx,
                                unsigned char *output, size_t output_size,
                                size_t *output_length,
                                unsigned char *tag, size_t tag_len);
int corvane_portable_gcm_crypt_and_tag(struct corvane_portable_gcm_context *ctx, int mode,
                                       size_t length, const unsigned char *iv, size_t iv_len,
                                       const unsigned char *add, size_t add_len,
                                       const unsigned char *input, unsigned char *output,
                                       size_t tag_len, unsigned char *tag);
int corvane_portable_gcm_auth_decrypt(struct corvane_portable_gcm_context *ctx, size_t length,
                                      const unsigned char *iv, size_t iv_len,
                                      const unsigned char *add, size_t add_len,
                                      const unsigned char *tag, size_t tag_len,
                                      const unsigned char *input, unsigned char *output);
void corvane_portable_gcm_free(struct corvane_portable_gcm_context *ctx);

#ifdef __cplusplus
}
#endif

#endif /* CORVANE_GCM_PORTABLE_H */
