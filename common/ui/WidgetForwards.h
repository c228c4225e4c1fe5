// The Qt widget classes that the suite's dialog and window headers name only by pointer or
// reference, declared once: a header includes this instead of its own list, and only the .cpp
// files that use a widget include its Qt header.
#pragma once

class QAbstractItemView;
class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDialog;
class QDialogButtonBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QHeaderView;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QTimeEdit;
class QTreeWidget;
class QVBoxLayout;
class QWidget;
