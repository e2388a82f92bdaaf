/*
 * Checks that an installer file ends in a trailer signed by the one Ed25519 key given at
 * construction. verify opens the file once, without following links, and checks its type, the size
 * limits, the trailer magic and the stored publisher name. It then hashes the payload with
 * sha256OfRange and passes the rebuilt signed message to ed25519Verifies. Every read goes through
 * readAt, and FileDescriptor closes the descriptor on each return path. getSystem builds a single
 * shared verifier from the configured hex key.
 */
#include "platform/SignedInstallerVerifier.h"

#include "UpdateServiceSettings.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{
    constexpr size_t magicSize = 8;
    constexpr size_t lengthSize = 2;
    constexpr size_t keySize = 32;

    struct FileDescriptor
    {
        explicit FileDescriptor (int f) : fd (f) {}
        ~FileDescriptor()   { if (fd >= 0) ::close (fd); }
        const int fd;
    };

    // pread may return fewer bytes than asked, so it loops; end of file (0) or an error fails the
    // whole read, so a file shorter than expected never passes.
    bool readAt (int fd, void* buffer, size_t size, off_t offset)
    {
        auto* bytes = static_cast<char*> (buffer);

        while (size > 0)
        {
            const auto n = ::pread (fd, bytes, size, offset);

            if (n <= 0)
                return false;

            bytes += n;
            size -= (size_t) n;
            offset += n;
        }

        return true;
    }

    // Hashes bytes [0, length) in chunks of at most 64 KiB; for example, a length of 150000 is
    // read as 65536, 65536 and 18928 bytes.
    bool sha256OfRange (int fd, off_t length, unsigned char (&digest)[32])
    {
        std::unique_ptr<EVP_MD_CTX, decltype (&EVP_MD_CTX_free)> ctx (EVP_MD_CTX_new(), EVP_MD_CTX_free);

        if (ctx == nullptr || EVP_DigestInit_ex (ctx.get(), EVP_sha256(), nullptr) != 1)
            return false;

        juce::HeapBlock<char> buffer (65536);

        for (off_t offset = 0; offset < length;)
        {
            const auto chunk = (size_t) juce::jmin ((off_t) 65536, length - offset);

            if (! readAt (fd, buffer.get(), chunk, offset) || EVP_DigestUpdate (ctx.get(), buffer.get(), chunk) != 1)
                return false;

            offset += (off_t) chunk;
        }

        unsigned int digestLength = 0;
        return EVP_DigestFinal_ex (ctx.get(), digest, &digestLength) == 1 && digestLength == sizeof (digest);
    }

    // Ed25519 signs the message itself, so no digest is given to the init call; signature must
    // point at signatureSize bytes.
    bool ed25519Verifies (const juce::MemoryBlock& key, const juce::MemoryBlock& message, const unsigned char* signature)
    {
        std::unique_ptr<EVP_PKEY, decltype (&EVP_PKEY_free)> publicKey (
            EVP_PKEY_new_raw_public_key (EVP_PKEY_ED25519, nullptr,
                                         static_cast<const unsigned char*> (key.getData()), key.getSize()),
            EVP_PKEY_free);
        std::unique_ptr<EVP_MD_CTX, decltype (&EVP_MD_CTX_free)> ctx (EVP_MD_CTX_new(), EVP_MD_CTX_free);

        if (publicKey == nullptr || ctx == nullptr
            || EVP_DigestVerifyInit (ctx.get(), nullptr, nullptr, nullptr, publicKey.get()) != 1)
            return false;

        return EVP_DigestVerify (ctx.get(), signature, SignedInstallerVerifier::signatureSize,
                                 static_cast<const unsigned char*> (message.getData()), message.getSize()) == 1;
    }
}

SignedInstallerVerifier::SignedInstallerVerifier (const juce::MemoryBlock& publisherKey)
    : key (publisherKey)
{
}

bool SignedInstallerVerifier::verify (const juce::File& installer, const juce::String& publisher) const
{
    if (key.getSize() != keySize || publisher.isEmpty() || installer == juce::File())
        return false;

    const auto path = installer.getFullPathName();
    struct stat linkInfo {};

    // The file itself, never what a link points at.
    if (::lstat (path.toRawUTF8(), &linkInfo) != 0 || ! S_ISREG (linkInfo.st_mode))
        return false;

    // Matching the inode and device against the lstat result makes sure the opened file is the one
    // just checked, even if the path was replaced in between.
    const FileDescriptor file (::open (path.toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};

    if (file.fd < 0 || ::fstat (file.fd, &info) != 0 || ! S_ISREG (info.st_mode)
        || info.st_ino != linkInfo.st_ino || info.st_dev != linkInfo.st_dev)
        return false;

    const auto expectedPublisher = publisher.toStdString();
    const auto publisherLength = expectedPublisher.size();
    // For the publisher "Acme", the trailer is 64 + 4 + 2 + 8 = 78 bytes; the file must be larger
    // than that, so the payload is never empty.
    const auto trailerSize = (off_t) (signatureSize + publisherLength + lengthSize + magicSize);

    if (publisherLength > (size_t) maxPublisherLength
        || info.st_size <= trailerSize || info.st_size > (off_t) maxInstallerSize)
        return false;

    // The last 10 bytes of the file: the 2-byte name length, then the magic.
    char tail[magicSize + lengthSize] {};

    if (! readAt (file.fd, tail, sizeof (tail), info.st_size - (off_t) sizeof (tail))
        || std::memcmp (tail + lengthSize, magic, magicSize) != 0)
        return false;

    // The length must match the expected name, so the later name read is bounded by
    // maxPublisherLength.
    const auto storedLength = (size_t) juce::ByteOrder::littleEndianShort (tail);

    if (storedLength != publisherLength)
        return false;

    std::string storedPublisher (publisherLength, '\0');
    unsigned char signature[signatureSize] {};
    // The payload ends where the signature begins; the publisher name follows the signature.
    const auto payloadSize = info.st_size - trailerSize;

    if (! readAt (file.fd, signature, sizeof (signature), payloadSize)
        || ! readAt (file.fd, storedPublisher.data(), publisherLength, payloadSize + signatureSize)
        || storedPublisher != expectedPublisher)
        return false;

    unsigned char digest[32] {};

    if (! sha256OfRange (file.fd, payloadSize, digest))
        return false;

    juce::MemoryBlock message;
    message.append (magic, magicSize);
    // The stored length bytes are reused; they were checked against publisherLength above.
    message.append (tail, lengthSize);
    message.append (expectedPublisher.data(), publisherLength);
    message.append (digest, sizeof (digest));

    return ed25519Verifies (key, message, signature);
}

const InstallerVerifier& InstallerVerifier::getSystem()
{
    // Built once, on first use; a key that does not decode to 32 bytes makes every verify return
    // false.
    static const SignedInstallerVerifier verifier ([]
    {
        juce::MemoryBlock publisherKey;
        publisherKey.loadFromHexString (KORV_UPDATE_PUBLISHER_KEY);
        return publisherKey;
    }());

    return verifier;
}
}
