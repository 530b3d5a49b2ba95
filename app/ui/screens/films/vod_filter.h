#pragma once

// The filter of the films home's tab row, in this order: everything, films, series.
enum class VodFilter { all, films, series };
