#include "project/SettingsStore.h"

#include "Vxres.h"
#include "project/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace vx::settings {

namespace {

// A failure of the store, carried to the operation that reports it.
struct TStoreFailure {
    QString message;
};

void checkStatus(const QSettings &s, const QString &file)
{
    switch (s.status()) {
    case QSettings::NoError:
        return;
    case QSettings::FormatError:
        throw TStoreFailure{Vxres::SettingsFormatError.arg(file)};
    case QSettings::AccessError:
        throw TStoreFailure{Vxres::SettingsAccessError.arg(file)};
    }
}

// Sets target and tells true only when the value exists; a value that is no integer fails.
bool tryReadInteger(const QSettings &s, const QString &name, int &target)
{
    if (!s.contains(name))
        return false;
    const QVariant v = s.value(name);
    bool ok = false;
    int n = 0;
    if (v.typeId() == QMetaType::QString)
        n = v.toString().trimmed().toInt(&ok, 10);
    else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
        n = v.toInt(&ok);
    if (!ok)
        throw TStoreFailure{Vxres::WrongValueType.arg(
            name, v.typeId() == QMetaType::QStringList ? v.toStringList().join(QStringLiteral(", "))
                                                       : v.toString())};
    target = n;
    return true;
}

// Sets target and tells true only when the value exists; a value that is no text fails.
bool tryReadString(const QSettings &s, const QString &name, QString &target)
{
    if (!s.contains(name))
        return false;
    const QVariant v = s.value(name);
    if (v.typeId() == QMetaType::QString) {
        target = v.toString();
        return true;
    }
    // An unquoted text with commas, as a hand-edited file may hold it, reads as a list.
    if (v.typeId() == QMetaType::QStringList) {
        target = v.toStringList().join(QStringLiteral(", "));
        return true;
    }
    throw TStoreFailure{Vxres::WrongValueType.arg(name, v.toString())};
}

void sync(QSettings &s, const QString &file)
{
    s.sync();
    checkStatus(s, file);
}

using TValues = QList<std::pair<QString, QVariant>>;

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.typeId() == QMetaType::QStringList || b.typeId() == QMetaType::QStringList)
        return a.toStringList() == b.toStringList();
    return a.toString() == b.toString();
}

// Replaces the values of one group, keeping every other value of the file. The new content is
// written to a temporary file beside the store, read back and compared value by value, and only
// then renamed over the store: a write that fails or is cut short leaves the store as it was.
void writeGroup(const QString &file, const QString &group, const TValues &values)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    TValues all;
    if (QFileInfo::exists(file)) {
        QSettings old(file, QSettings::IniFormat);
        checkStatus(old, file);
        for (const QString &key : old.allKeys())
            if (!key.startsWith(group + QLatin1Char('/')))
                all.append({key, old.value(key)});
    }
    for (const auto &[name, value] : values)
        all.append({group + QLatin1Char('/') + name, value});

    QString error;
    const QString temp = CreateSiblingTemp(file, &error);
    if (temp.isEmpty())
        throw TStoreFailure{Vxres::SettingsAccessError.arg(file) + QStringLiteral(": ") + error};
    struct TRemove {
        QString path;
        ~TRemove()
        {
            if (!path.isEmpty())
                QFile::remove(path);
        }
    } cleanup{temp};
    {
        QSettings t(temp, QSettings::IniFormat);
        for (const auto &[key, value] : all)
            t.setValue(key, value);
        sync(t, file);
    }
    {
        QSettings check(temp, QSettings::IniFormat);
        checkStatus(check, file);
        for (const auto &[key, value] : all)
            if (!check.contains(key) || !sameValue(check.value(key), value))
                throw TStoreFailure{Vxres::SettingsAccessError.arg(file)};
    }
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(file).constData()) != 0)
        throw TStoreFailure{Vxres::SettingsAccessError.arg(file) + QStringLiteral(": ") +
                            QString::fromLocal8Bit(std::strerror(errno))};
    cleanup.path.clear();
}

} // namespace

QString DefaultSettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Tarnwick/VX.ini");
}

namespace {
std::optional<QString> &storeReplacement()
{
    static std::optional<QString> file;
    return file;
}
} // namespace

QString ProgramStoreFile()
{
    return storeReplacement().value_or(DefaultSettingsFile());
}

void ReplaceProgramStoreFile(std::optional<QString> file)
{
    storeReplacement() = std::move(file);
}

QString KeyFileFor(const QString &storeFile)
{
    if (storeFile.isEmpty())
        return DefaultPasswordKeyFile();
    return QFileInfo(storeFile).absolutePath() + QStringLiteral("/VX.key");
}

// Every value of Config, in the order of the record: a reader or writer of one value each.
namespace {
template <typename Fn> void forEachConfigValue(TAppConfig &c, Fn fn)
{
    fn("RotateStep", c.RotateStep);
    fn("TimerInterval", c.TimerInterval);
    fn("PointSize", c.PointSize);
    fn("Col_bg", c.Col_bg);
    fn("Col_def", c.Col_def);
    fn("Col_Cos", c.Col_Cos);
    fn("Col_CosMain", c.Col_CosMain);
    fn("AutoProjection", c.AutoProjection);
    fn("MemorProjections", c.MemorProjections);
    fn("UseBMPFrames", c.UseBMPFrames);
    fn("UseSquareFrames", c.UseSquareFrames);
    fn("ShowXScroll", c.ShowXScroll);
    fn("ShowAngleButtons", c.ShowAngleButtons);
    fn("ShowCos", c.ShowCos);
    fn("ShowAxis", c.ShowAxis);
    fn("ExportFramesCnt", c.ExportFramesCnt);
}
// Reads one group of the store with read(QSettings &) positioned in it; a missing file or group
// reads nothing. A store that cannot be read, or a value of the wrong type, gives its message.
template <class Read>
TStoreResult readGroup(const QString &file, const QString &group, Read read)
{
    try {
        if (!QFileInfo::exists(file))
            return {};
        QSettings s(file, QSettings::IniFormat);
        checkStatus(s, file);
        if (!s.childGroups().contains(group))
            return {};
        s.beginGroup(group);
        read(s);
    } catch (const TStoreFailure &f) {
        return {false, f.message};
    }
    return {};
}

// writeGroup with its failure as a result.
TStoreResult storeGroup(const QString &file, const QString &group, const TValues &values)
{
    try {
        writeGroup(file, group, values);
    } catch (const TStoreFailure &f) {
        return {false, f.message};
    }
    return {};
}
} // namespace

TStoreResult LoadConfig(TAppConfig &config, const QString &file)
{
    config = TAppConfig();
    return readGroup(file, QStringLiteral("Config"), [&config](QSettings &s) {
        forEachConfigValue(config, [&s](const char *name, auto &field) {
            int v = int(field);
            if (tryReadInteger(s, QLatin1String(name), v))
                field = std::remove_reference_t<decltype(field)>(v);
        });
    });
}

TStoreResult SaveConfig(const TAppConfig &config, const QString &file)
{
    TAppConfig c = config;
    c.RotateStep = std::abs(c.RotateStep);
    TValues values;
    forEachConfigValue(c, [&values](const char *name, auto &field) {
        // Colours are 32-bit words of the store, written as the integers they are.
        values.append({QLatin1String(name), int(std::int32_t(field))});
    });
    return storeGroup(file, QStringLiteral("Config"), values);
}

TStoreResult LoadDataSourceSettings(TDataSourceSpec &spec, const QString &file,
                                    const QString &keyFile)
{
    spec = TDataSourceSpec();
    return readGroup(file, QStringLiteral("DataSource"), [&spec, &keyFile](QSettings &s) {
        int mode = spec.SourceMode;
        if (tryReadInteger(s, QStringLiteral("SourceMode"), mode))
            spec.SourceMode = std::uint8_t(mode & 0xFF);
        tryReadString(s, QStringLiteral("SrcFileName"), spec.SrcFileName);
        tryReadString(s, QStringLiteral("IB_User"), spec.IB_User);
        QString password;
        if (tryReadString(s, QStringLiteral("IB_Password"), password))
            spec.IB_Password = UnprotectPassword(password, keyFile);
        tryReadString(s, QStringLiteral("IB_Charset"), spec.IB_Charset);
        tryReadString(s, QStringLiteral("IB_Role"), spec.IB_Role);
        tryReadString(s, QStringLiteral("IB_Sql"), spec.IB_Sql);
        int mainField = spec.MainFieldIndex;
        if (tryReadInteger(s, QStringLiteral("MainFieldIndex"), mainField))
            spec.MainFieldIndex = mainField;
        tryReadString(s, QStringLiteral("SelFieldIndexes"), spec.SelFieldIndexes);
    });
}

TStoreResult SaveDataSourceSettings(const TDataSourceSpec &spec, const QString &file,
                                    const QString &keyFile)
{
    QString protectError;
    const QString password = ProtectPassword(spec.IB_Password, &protectError, keyFile);
    const TValues values = {
        {QStringLiteral("SourceMode"), int(spec.SourceMode)},
        {QStringLiteral("SrcFileName"), spec.SrcFileName},
        {QStringLiteral("IB_User"), spec.IB_User},
        {QStringLiteral("IB_Password"), password},
        {QStringLiteral("IB_Charset"), spec.IB_Charset},
        {QStringLiteral("IB_Role"), spec.IB_Role},
        {QStringLiteral("IB_Sql"), spec.IB_Sql},
        {QStringLiteral("MainFieldIndex"), int(spec.MainFieldIndex)},
        {QStringLiteral("SelFieldIndexes"), spec.SelFieldIndexes},
    };
    const TStoreResult written = storeGroup(file, QStringLiteral("DataSource"), values);
    if (!written.ok)
        return written;
    // The other values are written; the password could not be protected and is not stored.
    if (!spec.IB_Password.isEmpty() && password.isEmpty())
        return {false, Vxres::PasswordNotProtected.arg(protectError)};
    return {};
}

} // namespace vx::settings
