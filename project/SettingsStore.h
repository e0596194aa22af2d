// The settings store: the program settings (group Config) and the last data source (group
// DataSource) in an INI file of the user's configuration folder,
// $XDG_CONFIG_HOME/Tarnwick/VX.ini. Each operation sets the defaults first, reads or writes the
// values in the order of its record, and stops at the first failure, which it hands back as a
// message; values read before it stay, the rest keep their defaults. A value of the wrong type
// (a text where a number is expected) is such a failure. A write replaces the file by a
// complete new one. The password is written only in its protected form.
//
//     TAppConfig config;
//     const auto r = vx::settings::LoadConfig(config, vx::settings::DefaultSettingsFile());
//     if (!r.ok) ErrorBox(Vxres::ReadRegConfigError + ":\n\n" + r.error);
#pragma once

#include "data/DataSourceSpec.h"
#include "project/AppConfig.h"
#include "project/PasswordProtect.h"

#include <QString>
#include <optional>

namespace vx::settings {

// The settings file of this user: Tarnwick/VX.ini in the configuration folder.
QString DefaultSettingsFile();

// The store the program reads at start and writes at the end: DefaultSettingsFile() unless
// replaced. An empty replacement means no store (nothing read, nothing written); nullopt
// restores the default.
QString ProgramStoreFile();
void ReplaceProgramStoreFile(std::optional<QString> file);
// The password key file that goes with a store file (beside it; the default key file when there
// is no store).
QString KeyFileFor(const QString &storeFile);

struct TStoreResult {
    bool ok = true;
    QString error; // the failure's own message
};

TStoreResult LoadConfig(TAppConfig &config, const QString &file);
TStoreResult SaveConfig(const TAppConfig &config, const QString &file);
// The password is opened from its protected form (a clear one from an older store is used as it
// is; a protected one that cannot be opened reads as empty).
TStoreResult LoadDataSourceSettings(TDataSourceSpec &spec, const QString &file,
                                    const QString &keyFile = DefaultPasswordKeyFile());
TStoreResult SaveDataSourceSettings(const TDataSourceSpec &spec, const QString &file,
                                    const QString &keyFile = DefaultPasswordKeyFile());

} // namespace vx::settings
