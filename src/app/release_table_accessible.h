// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QAccessibleInterface;

namespace varnel {

class ReleaseTableView;

// What screen readers see of a release table: a table with its column headers, and cells of
// which the "Обновлять" ones are check boxes with a toggle action. The children are laid out
// as the toolkit's item views count them in their events: the headers first, then the cells
// row by row.
QAccessibleInterface* makeReleaseTableAccessible(ReleaseTableView* view);

}  // namespace varnel
