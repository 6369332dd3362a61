#pragma once

class QWidget;

namespace velk {

/// Makes every button under `root` (created so far) act at once on its Alt letter.
/// Qt only presses a button on its mnemonic and clicks it 100 ms later; an Enter
/// within that time reaches the default button first, which then acts on the old
/// choice (Alt+D, Enter closed the new-key step with Triple DES still checked).
/// An Alt letter that several buttons share still moves the focus among them.
void clickButtonsAtOnceOnMnemonic(QWidget* root);

} // namespace velk
