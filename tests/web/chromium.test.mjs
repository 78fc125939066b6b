// The page's tests (page_cases.mjs) in headless Chromium.
import { pageTests } from './page_cases.mjs';

pageTests('chromium');
