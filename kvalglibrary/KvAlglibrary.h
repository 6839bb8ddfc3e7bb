#ifndef KVALGLIBRARY_H
#define KVALGLIBRARY_H
/*
 * KvAlglibrary: the text cipher shared by the client and the account service.
 *
 * Both functions take zero-terminated single-byte texts and write a zero-terminated text of at
 * most 20480 bytes, terminator included, to aOutput. They return 1 on success and 0 otherwise;
 * on failure aOutput holds an empty text (when it is not null).
 *
 * Cipher: AES-256-GCM. The AES key is the SHA-256 digest of the key text's bytes; each encryption
 * draws a fresh 12-byte nonce. The enciphered text is standard Base64 (RFC 4648 alphabet, "="
 * padding, one line) of
 *     nonce (12 bytes) | ciphertext (as long as the plaintext) | GCM tag (16 bytes)
 * with no associated data. Decryption refuses a text that is not such Base64, a failed tag (wrong
 * key, damaged text), a plaintext holding a zero byte, and any result beyond the output limit.
 * Plaintexts therefore reach at most 15329 bytes.
 */

#ifdef __cplusplus
extern "C" {
#endif

#if defined(KVALGLIBRARY_BUILD)
#define KVALG_API __attribute__((visibility("default")))
#else
#define KVALG_API
#endif

#define KVALG_OUTPUT_SIZE 20480

KVALG_API int KvAESEncrypt2(const char *aInput, const char *aKey, char *aOutput);
KVALG_API int KvAESDecrypt2(const char *aInput, const char *aKey, char *aOutput);

#ifdef __cplusplus
}
#endif

#endif
