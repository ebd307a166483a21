#pragma once

#include <QImage>
#include <QList>
#include <QString>

namespace qm::skin {

// Receives the pictures of the skin, by path below "resource/image/".
class SkinSink {
public:
    virtual ~SkinSink() = default;
    virtual void Add(const QString& path, const QImage& image) = 0;
    virtual void AddAnimation(const QString& path, const QList<QImage>& frames, int delayCs) = 0;
};

// Draws every picture of the skin into `sink`.
void BuildSkin(SkinSink& sink);

}  // namespace qm::skin
