// The page's script: its modules made one file by the build, from here.
import { startPage } from './page.js';

startPage();
