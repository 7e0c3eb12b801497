#pragma once
// Links and registers the account screens' script components (called by PublishScreenClasses).
void PublishAccountClasses();
