// The page's tests (page_cases.mjs, reach_cases.mjs, edge_cases.mjs) in headless Firefox, driven through WebDriver BiDi.
import { pageTests } from './page_cases.mjs';
import { edgeTests } from './edge_cases.mjs';
import { reachTests } from './reach_cases.mjs';

pageTests('firefox');
reachTests('firefox');
edgeTests('firefox');
