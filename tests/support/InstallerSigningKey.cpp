/*
 * Makes an Ed25519 key with OpenSSL when constructed and aborts on any OpenSSL failure. sign()
 * hashes the payload with SHA-256 and signs the message "KORVSIG1", publisher length, publisher,
 * digest. It returns the payload followed by the signature, the publisher, its length and the
 * mark, so the trailer can be read from the end.
 */
#include "tests/support/InstallerSigningKey.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstdlib>

struct InstallerSigningKey::Pimpl
{
    EVP_PKEY* key = nullptr;
    ~Pimpl() { EVP_PKEY_free (key); }
};

InstallerSigningKey::InstallerSigningKey()
    : pimpl (std::make_unique<Pimpl>())
{
    auto* ctx = EVP_PKEY_CTX_new_id (EVP_PKEY_ED25519, nullptr);

    if (ctx == nullptr || EVP_PKEY_keygen_init (ctx) != 1 || EVP_PKEY_keygen (ctx, &pimpl->key) != 1)
        std::abort();

    EVP_PKEY_CTX_free (ctx);
}

InstallerSigningKey::~InstallerSigningKey() = default;

juce::MemoryBlock InstallerSigningKey::getPublicKey() const
{
    // An Ed25519 public key is 32 raw bytes.
    unsigned char raw[32];
    size_t length = sizeof (raw);

    if (EVP_PKEY_get_raw_public_key (pimpl->key, raw, &length) != 1)
        std::abort();

    return { raw, length };
}

juce::MemoryBlock InstallerSigningKey::sign (const juce::MemoryBlock& payload, const juce::String& publisher) const
{
    const auto name = publisher.toStdString();
    // The length is stored low byte first; a 300-byte name gives 0x2c, then 0x01.
    const char lengthBytes[2] = { (char) (name.size() & 0xff), (char) (name.size() >> 8) };

    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256 (static_cast<const unsigned char*> (payload.getData()), payload.getSize(), digest);

    juce::MemoryBlock message;
    message.append ("KORVSIG1", 8);
    message.append (lengthBytes, 2);
    message.append (name.data(), name.size());
    message.append (digest, sizeof (digest));

    // Ed25519 signatures are 64 bytes. The digest type is null because Ed25519 signs in one pass
    // with EVP_DigestSign.
    unsigned char signature[64];
    size_t signatureLength = sizeof (signature);
    auto* ctx = EVP_MD_CTX_new();

    if (ctx == nullptr || EVP_DigestSignInit (ctx, nullptr, nullptr, nullptr, pimpl->key) != 1
        || EVP_DigestSign (ctx, signature, &signatureLength,
                           static_cast<const unsigned char*> (message.getData()), message.getSize()) != 1)
        std::abort();

    EVP_MD_CTX_free (ctx);

    juce::MemoryBlock signedInstaller (payload);
    signedInstaller.append (signature, signatureLength);
    signedInstaller.append (name.data(), name.size());
    signedInstaller.append (lengthBytes, 2);
    signedInstaller.append ("KORVSIG1", 8);
    return signedInstaller;
}

juce::MemoryBlock InstallerSigningKey::sign (const juce::String& payload, const juce::String& publisher) const
{
    // A string payload is signed as its UTF-8 bytes, with no terminator.
    return sign (juce::MemoryBlock (payload.toRawUTF8(), payload.getNumBytesAsUTF8()), publisher);
}
