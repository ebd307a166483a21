#pragma once

// The two placeholder pictures of flattening: the loading picture that stands for the
// left page while the engine works, and the failure picture put in place of the right
// page when the engine could not flatten a double page.

#include <QByteArray>
#include <QString>

namespace qm {

enum class FlatPlaceholder { Loading, Fail };

// The picture's JPEG bytes: the installed "image/Flat/Loading.jpg" or "Fail.jpg", or,
// when the installation lacks it, a plain picture made here, so a page never fails
// because a decoration is missing.
const QByteArray& FlatPlaceholderBytes(FlatPlaceholder which);

// Writes the placeholder to `file` (atomically; the folder is created). False when it
// could not be written.
bool WriteFlatPlaceholder(FlatPlaceholder which, const QString& file);

// True when `file` holds exactly the loading picture: a page whose flattening was cut
// short (the program ended while the engine worked).
bool HoldsLoadingPicture(const QString& file);

}  // namespace qm
