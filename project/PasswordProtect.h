// Protection of stored passwords: a password is kept in settings and project files only in a
// form bound to the user. The form is the mark "vxp1:" followed by base64 of a fresh nonce and
// the password sealed with libsodium's secretbox under a random 32-byte key that lives in a
// file of the user's configuration folder, readable and writable by its owner alone.
//
//     const QString stored = vx::ProtectPassword(password);        // "vxp1:..." or "" on failure
//     const QString clear = vx::UnprotectPassword(stored);         // "" when it cannot be opened
//
// A value without the mark is a password in clear, as older files hold it: it is used as it is.
#pragma once

#include <QString>

namespace vx {

// The mark that starts a protected value.
inline constexpr char PasswordMark[] = "vxp1:";

// The key file: Tarnwick/VX.key in the user's configuration folder ($XDG_CONFIG_HOME).
QString DefaultPasswordKeyFile();

// The protected form of a password. An empty password stays empty. The key file is made on first
// use. When it cannot be made or read, gives an empty text and says why in error (the password
// is then not stored at all, never in clear).
QString ProtectPassword(const QString &clear, QString *error = nullptr,
                        const QString &keyFile = DefaultPasswordKeyFile());

// The password a stored value stands for: a value without the mark as it is; a marked value
// opened with the key, or empty when it cannot be opened (another user's or machine's key, a
// damaged value, no key file).
QString UnprotectPassword(const QString &stored, const QString &keyFile = DefaultPasswordKeyFile());

// Whether a stored value carries the mark of the protected form.
bool IsProtectedPassword(const QString &stored);

} // namespace vx
