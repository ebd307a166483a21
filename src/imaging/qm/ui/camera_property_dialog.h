// The camera's own controls as a dialog: sliders for values, check boxes for switches,
// lists for modes. Every change goes to the camera at once.
#pragma once

#include "imaging/qm/qm.h"

#include <QDialog>

#include <cstdint>
#include <map>

class CameraPropertyDialog : public QDialog {
    Q_OBJECT
public:
    CameraPropertyDialog(QMDEVICE device, QWidget* parent = nullptr);

    // The widget of a control id (QSlider, QCheckBox or QComboBox), for tests.
    QWidget* controlWidget(uint32_t id) const;

private:
    void build();
    void apply(uint32_t id, int value);
    void refreshStates();

    QMDEVICE device_;
    std::map<uint32_t, QWidget*> widgets_;
};

// Opens the camera's controls as a modal dialog over parent; QM_OK, or QM_ERR_ARGUMENT
// for a device that has no controls and no subtype.
int qmShowProperty(QMDEVICE device, QWidget* parent);
