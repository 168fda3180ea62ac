// The file of the release's private key: made by --new-key, read by --sign-key. Whoever can read
// it can sign a release that every player's launcher installs and runs, so it is written for its
// owner alone, never over another file, and refused when it has become readable by others. The
// key's text never goes to a message, the console or any other file.
#pragma once
#include <string>

#include "tools/publish/release_signing.h"

// Reads the key for signing. Refused, with the message in *error, when the file is missing, can be
// read by someone else, or does not hold a P-256 private key in PEM. given is the path as the
// command line named it, for the messages.
bool ReadSigningKeyFile(const std::u16string& path, const std::u16string& given, SigningKey* key, std::string* error);

// Makes a new key pair and writes the private key's PEM to path, readable by its owner alone;
// refused when anything is at path already. *publicKeyText gets the public key in the form
// CORVANE_RELEASE_PUBLIC_KEY takes (130 hex digits).
bool MakeSigningKeyFile(const std::u16string& path, const std::u16string& given, std::string* publicKeyText,
                        std::string* error);
