/* Default skin. Names such as #Text are the skin's variables (skin.xml); @skinpath is the skin
   folder. Both are replaced before the sheet is applied. */

QWidget {
    background-color: #Window;
    color: #Text;
    font-size: 9pt;
}

QWidget:disabled {
    color: #Muted;
}

#DlgTitleBar {
    background-color: #Panel;
    border-bottom: 1px solid #Border;
}

#DlgTitleBar QToolButton {
    background: transparent;
    border: none;
}

#DlgTitleBar QToolButton:hover {
    background-color: #Hover;
}

QPushButton, QToolButton {
    background-color: #Panel;
    border: 1px solid #Border;
    border-radius: 3px;
    padding: 3px 10px;
}

QToolButton {
    padding: 2px;
}

QToolButton[autoRaise="true"] {
    border: 1px solid transparent;
    background: transparent;
}

/* Drawer headers paint their own raised bar in the button colour. */
QToolButton#DrawerBoxItem {
    background-color: #Panel;
}

QPushButton:hover, QToolButton:hover {
    background-color: #Hover;
    border-color: #Selection;
}

QPushButton:pressed, QToolButton:pressed, QPushButton:checked, QToolButton:checked {
    background-color: #Selection;
    color: #Title;
}

/* The PTZ direction pad: its picture shows the ring, the eight sectors and their arrows; the
   sector buttons (each masked to its sector, all named PtzButtons) lie transparent over it and
   light up under the mouse and while pressed. The centre button is never enabled. */
QFrame#PtzButtons {
    background-color: transparent;
    background-image: url(@skinpath/icon/ptz_pad.png);
    background-repeat: no-repeat;
    background-position: top left;
    border: none;
}

QFrame#PtzButtons:disabled {
    background-image: url(@skinpath/icon/ptz_pad_off.png);
}

CCommandButton#PtzButtons {
    background: transparent;
    border: none;
    padding: 0px;
}

CCommandButton#PtzButtons:hover {
    background-color: rgba(61, 155, 233, 70);
}

CCommandButton#PtzButtons:pressed {
    background-color: rgba(61, 155, 233, 150);
}

CCommandButton#PtzButtons:disabled {
    background: transparent;
}

QLineEdit, QSpinBox, QTimeEdit, QDateEdit, QDateTimeEdit, QComboBox, QTextEdit, QPlainTextEdit {
    background-color: #Input;
    border: 1px solid #Border;
    border-radius: 2px;
    padding: 2px 4px;
    selection-background-color: #Selection;
}

QLineEdit:focus, QComboBox:focus, QSpinBox:focus {
    border-color: #Selection;
}

QComboBox QAbstractItemView {
    background-color: #Input;
    selection-background-color: #Selection;
}

QTreeView, QListView, QTableView, QTreeWidget, QListWidget, QTableWidget {
    background-color: #CtrlBack;
    alternate-background-color: #Window;
    border: 1px solid #Border;
    selection-background-color: #Selection;
    selection-color: #Title;
    outline: none;
}

QTreeView::item:hover, QListView::item:hover, QTableView::item:hover {
    background-color: #Hover;
}

QTreeView::branch:has-children:!has-siblings:closed,
QTreeView::branch:closed:has-children:has-siblings {
    image: url(@skinpath/icon/arrow_right.png);
}

QHeaderView::section {
    background-color: #Panel;
    color: #Text;
    border: none;
    border-right: 1px solid #Border;
    padding: 3px;
}

QTabWidget::pane {
    border: 1px solid #Border;
}

QTabBar::tab {
    background-color: #Panel;
    border: 1px solid #Border;
    padding: 4px 12px;
}

QTabBar::tab:selected {
    background-color: #Selection;
    color: #Title;
}

QCheckBox, QRadioButton, QLabel {
    background: transparent;
}

/* Boxes of check boxes and of checkable tree and list rows: the border in the muted text colour
   reads against every background of the skin; a ticked box shows its tick. */
QCheckBox::indicator, QRadioButton::indicator, QAbstractItemView::indicator {
    width: 12px;
    height: 12px;
    border: 1px solid #Muted;
    background-color: #Input;
}

QRadioButton::indicator {
    border-radius: 7px;
}

QCheckBox::indicator:checked, QRadioButton::indicator:checked,
QAbstractItemView::indicator:checked {
    background-color: #Selection;
    border-color: #Title;
}

QCheckBox::indicator:checked, QAbstractItemView::indicator:checked {
    image: url(@skinpath/icon/check.png);
}

/* A partly ticked box (a parent row with some of its rows ticked) is filled as a ticked one and
   shows a bar in place of the tick. */
QCheckBox::indicator:indeterminate, QAbstractItemView::indicator:indeterminate {
    background-color: #Selection;
    border-color: #Title;
    image: url(@skinpath/icon/partial.png);
}

QGroupBox {
    border: 1px solid #Border;
    margin-top: 8px;
}

QGroupBox::title {
    subcontrol-origin: margin;
    left: 8px;
    color: #Title;
}

QMenu {
    background-color: #Panel;
    border: 1px solid #Border;
}

QMenu::item:selected {
    background-color: #Selection;
}

QScrollBar:vertical {
    background: #CtrlBack;
    width: 10px;
}

QScrollBar:horizontal {
    background: #CtrlBack;
    height: 10px;
}

QScrollBar::handle {
    background: #Border;
    border-radius: 4px;
    min-height: 20px;
    min-width: 20px;
}

QScrollBar::handle:hover {
    background: #Muted;
}

QScrollBar::add-line, QScrollBar::sub-line {
    width: 0px;
    height: 0px;
}

QSlider::groove:horizontal {
    height: 4px;
    background: #Border;
}

QSlider::handle:horizontal {
    background: #Selection;
    width: 10px;
    margin: -4px 0;
    border-radius: 5px;
}

QProgressBar {
    border: 1px solid #Border;
    background: #Input;
    text-align: center;
}

QProgressBar::chunk {
    background-color: #Selection;
}

QToolTip {
    background-color: #Panel;
    color: #Text;
    border: 1px solid #Border;
}
