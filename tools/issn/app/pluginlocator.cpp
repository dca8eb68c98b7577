/*
 * Builds the list of places where the plug-in may lie, picks one and loads it. The three functions
 * are steps to be called in that order, each taking the result of the one before. Failures come
 * back as a null pointer with a message in *error, which is written on failure alone.
 */
#include "app/pluginlocator.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

QStringList defaultPluginCandidates(const QString &programDirectory)
{
    const QDir here(programDirectory);
    const QString file = QString::fromLatin1(ISSN_PLUGIN_FILE_NAME);
    QStringList candidates;
    candidates << here.absoluteFilePath(
        QString::fromLatin1(ISSN_BUILD_PLUGIN_DIR_FROM_TOOL "/") + file)
               << here.absoluteFilePath(
                      QString::fromLatin1(ISSN_INSTALL_PLUGIN_DIR_FROM_TOOL "/") + file)
               << QDir(QString::fromLatin1(ISSN_INSTALL_PLUGIN_DIR)).absoluteFilePath(file);
    for (int i = 0; i < candidates.size(); ++i)
        candidates[i] = QDir::cleanPath(candidates.at(i));
    // Cleaning comes first because duplicates are compared as text: a path still holding ".."
    // would not match its plain form.
    candidates.removeDuplicates();
    return candidates;
}

QString choosePlugin(const QStringList &candidates)
{
    for (int i = 0; i < candidates.size(); ++i) {
        if (QFileInfo(candidates.at(i)).isFile())
            return candidates.at(i);
    }
    return candidates.value(0);
}

DADValidatorPlugin *loadValidatorPlugin(QPluginLoader &loader, const QString &path, QString *error)
{
    const QFileInfo file(path);
    if (!file.exists()) {
        *error = QString::fromLatin1("cannot load plug-in '%1': no such file").arg(path);
        return 0;
    }
    // An absolute name keeps QPluginLoader from searching its library paths for a relative one.
    loader.setFileName(file.absoluteFilePath());
    QObject *object = loader.instance();
    if (!object) {
        *error
            = QString::fromLatin1("cannot load plug-in '%1': %2").arg(path, loader.errorString());
        return 0;
    }
    // The object belongs to the loader's plug-in, so the returned pointer dies if the plug-in is
    // unloaded.
    DADValidatorPlugin *validator = qobject_cast<DADValidatorPlugin *>(object);
    if (!validator) {
        *error = QString::fromLatin1("'%1' is a Qt plug-in, but not a validator: it does not offer "
                                     "the interface " DADValidatorPlugin_iid)
                     .arg(path);
        return 0;
    }
    return validator;
}
