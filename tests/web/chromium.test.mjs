// The page's tests (page_cases.mjs, reach_cases.mjs, edge_cases.mjs) in headless Chromium.
import { pageTests } from './page_cases.mjs';
import { edgeTests } from './edge_cases.mjs';
import { reachTests } from './reach_cases.mjs';

pageTests('chromium');
reachTests('chromium');
edgeTests('chromium');
