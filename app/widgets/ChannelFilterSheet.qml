pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The live list's filter sheet: quality, countries, languages, show-only flags and the order.
// Opened by showChannelFilterSheet.
FilterSheet {}
