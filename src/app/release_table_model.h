// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractTableModel>

#include "releases/release_table.h"

namespace varnel {

// A view's window on a release table. The table stays the one place that holds the rows;
// the model follows its changes as the table's observer, so a view never shows rows that
// are gone.
class ReleaseTableModel : public QAbstractTableModel, public TableObserver {
  Q_OBJECT

 public:
  explicit ReleaseTableModel(ReleaseTable& table, QObject* parent = nullptr);
  ~ReleaseTableModel() override;

  ReleaseTable& table() const { return table_; }
  // Locked, the quarter/year can't be edited; ticks stay allowed (the window locks the
  // tables while a refresh compares: Refresher says why).
  void setLocked(bool locked) { locked_ = locked; }
  bool locked() const { return locked_; }
  // The watch flag column (a check box) and the link column (never shown).
  int checkColumn() const;
  int linkColumn() const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  // TableObserver
  void beginReset() override;
  void endReset() override;
  void beginAppendRow(std::size_t row) override;
  void endAppendRow() override;
  void beginRemoveRow(std::size_t row) override;
  void endRemoveRow() override;
  void cellChanged(std::size_t row, std::size_t column) override;

 signals:
  // A tick, an untick or a committed quarter/year edit has changed the table.
  void changedByUser();

 private:
  bool isCell(const QModelIndex& index) const;
  const TableColumns& columns() const { return columnsOf(table_.layout()); }

  ReleaseTable& table_;
  bool locked_ = false;
};

}  // namespace varnel
