/*
 * Runs a modal dialog that lists a file's fields in three columns (name, shape text and type). It
 * returns the name of the field whose row is current when the user accepts with OK or a double
 * click. The row of DefaultField is selected to begin with, or the first row when DefaultField
 * gives null. Cancel, no current row, or a row outside the list all give nullopt.
 */
#include "app/FieldChooser.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace orvanel {

std::optional<std::string> ChooseFieldDialog(QWidget* parent, const std::string& path,
                                             const std::vector<FieldEntry>& fields) {
  QDialog dialog(parent);
  dialog.setObjectName("fieldChooser");
  dialog.setWindowTitle("Choose a field");
  auto* layout = new QVBoxLayout(&dialog);
  // The path is decoded from the local 8-bit encoding, and only its file name is shown.
  const QString file = QFileInfo(QFile::decodeName(path.c_str())).fileName();
  layout->addWidget(new QLabel(
      QString("%1 holds %2 fields. Show which one?").arg(file).arg(static_cast<int>(fields.size())),
      &dialog));
  auto* list = new QTreeWidget(&dialog);
  list->setObjectName("fieldList");
  list->setRootIsDecorated(false);
  list->setHeaderLabels({"Name", "Size", "Type"});
  for (const FieldEntry& field : fields) {
    auto* item = new QTreeWidgetItem(list);
    item->setText(0, QString::fromStdString(field.name));
    item->setText(1, QString::fromStdString(ShapeText(field)));
    item->setText(2, QString::fromStdString(field.type));
  }
  list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // The field the file opens with when none is chosen comes selected.
  const FieldEntry* first = DefaultField(fields);
  // The row is the entry's offset within fields, taken by pointer difference.
  const int firstRow = first != nullptr ? static_cast<int>(first - fields.data()) : 0;
  // With no fields the list is empty and nothing is selected.
  if (list->topLevelItemCount() > firstRow) list->setCurrentItem(list->topLevelItem(firstRow));
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(list, &QTreeWidget::itemDoubleClicked, &dialog, &QDialog::accept);
  if (dialog.exec() != QDialog::Accepted || list->currentItem() == nullptr) return std::nullopt;
  // Rows were added in the order of fields, so the row index is also the index into fields.
  const int row = list->indexOfTopLevelItem(list->currentItem());
  if (row < 0 || row >= static_cast<int>(fields.size())) return std::nullopt;
  return fields[static_cast<std::size_t>(row)].name;
}

}  // namespace orvanel
